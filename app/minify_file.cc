/*
 * Derives a target path, makes its folders on request and runs ProcessFile, gathering the outcome
 * in a MinifyReport. Diagnostics and included files collect in lists that outlive the call, so
 * they are moved into the report and emptied for the next file.
 */
#include "app/minify_file.h"

#include <filesystem>
#include <system_error>

#include "minifier/file_access.h"

std::string OutputPathFor(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.rfind('/');
#endif
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  while (name < path.size() && path[name] == '.') ++name;  // ".eslintrc.js"
  // In web.v2/app.js the name starts at 7, so the dot found is the one at 10, not the folder's at
  // 3.
  const std::size_t dot = path.find('.', name);
  std::string target = path;
  if (dot == std::string::npos)
    target += ".min";
  else
    target.insert(dot, ".min");
  return target;
}

bool MakeFoldersFor(const std::string& target, std::string& error) {
  const std::filesystem::path folder = file_access::PathOf(target).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (!ec) return true;
  error = "cannot make the folder of \"" + target + "\": " + ec.message();
  return false;
}

MinifyReport MinifyFile(const std::string& path, std::string target, bool makeFolders) {
  MinifyReport report;
  report.source = path;
  report.target = target.empty() ? OutputPathFor(path) : std::move(target);
  IncludedFiles().clear();
  try {
    // Thrown so that it ends in the same catch as a failure of ProcessFile, before anything is
    // minified.
    if (std::string error; makeFolders && !MakeFoldersFor(report.target, error)) throw MinifyError(error);
    report.written = ProcessFile(report.source, report.target);
    report.diagnostics = std::move(Diagnostics());
    if (!report.written) report.error = "\"" + report.target + "\" not written because of the errors above";
  } catch (const MinifyError& e) {
    report.error = e.what();
    report.diagnostics = std::move(Diagnostics());
  }
  report.included = std::move(IncludedFiles());
  // A moved-from vector's content is unspecified, hence the explicit clearing.
  IncludedFiles().clear();
  Diagnostics().clear();
  return report;
}
