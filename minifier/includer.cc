/*
 * Resolves include names to paths by probing the file system, leaves identity and reading to
 * file_access, and hands out the two shared includers.
 */
#include "minifier/includer.h"

#include <filesystem>

#include "minifier/file_access.h"

std::string FolderOf(const std::string& path) {
  const std::u8string folder = file_access::PathOf(path).parent_path().generic_u8string();
  return std::string(folder.begin(), folder.end());
}

std::string FileIncluder::PathOf(const std::string& name, const std::string& folder) const {
  if (folder.empty()) return name;
  // An absolute name replaces the folder here; "b.js" in "src" gives "src/b.js".
  const std::u8string beside = (file_access::PathOf(folder) / file_access::PathOf(name)).generic_u8string();
  std::string path(beside.begin(), beside.end());
  std::error_code ec;
  // A failed check sets ec instead of throwing and counts as absent, so the bare name is returned
  // unchecked and a missing file shows up only in Read.
  return std::filesystem::exists(file_access::PathOf(path), ec) ? path : name;
}

std::string FileIncluder::Identity(const std::string& path) const { return file_access::FileIdentity(path); }

bool FileIncluder::Read(const std::string& path, std::string& text, std::string& error) const {
  return file_access::ReadWholeFile(path, text, error);
}

const Includer& FileIncludes() {
  static const FileIncluder files;
  return files;
}

const Includer& NoIncludes() {
  static const NoIncluder none;
  return none;
}
