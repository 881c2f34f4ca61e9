// How the include directive reads the files it names: through an Includer,
// given to the Minifier, so that the engine itself opens no file. The file
// includer reads them from the file system; the none-includer, for a host
// that has none (the package), refuses every include.
#pragma once

#include <string>

class Includer {
 public:
  virtual ~Includer() = default;
  // Whether includes are read at all; when not, each one is an error.
  virtual bool Reads() const = 0;
  // The path that an include of `name` in a file of the folder `folder`
  // ("" for the working folder) reads.
  virtual std::string PathOf(const std::string& name, const std::string& folder) const = 0;
  // The identity of the file at `path`, the same for every path to it ("" when
  // there is none to be had): a file included again is taken from the run's
  // cache, and one that includes itself is a cycle.
  virtual std::string Identity(const std::string& path) const = 0;
  // Reads the file at `path` whole into `text`; false with `error` set when
  // it cannot.
  virtual bool Read(const std::string& path, std::string& text, std::string& error) const = 0;
};

// Reads the files: an include is looked for beside the including file, then
// in the working folder.
class FileIncluder final : public Includer {
 public:
  bool Reads() const override { return true; }
  std::string PathOf(const std::string& name, const std::string& folder) const override;
  std::string Identity(const std::string& path) const override;
  bool Read(const std::string& path, std::string& text, std::string& error) const override;
};

// Reads none: every include is an error.
class NoIncluder final : public Includer {
 public:
  bool Reads() const override { return false; }
  std::string PathOf(const std::string& name, const std::string&) const override { return name; }
  std::string Identity(const std::string&) const override { return {}; }
  bool Read(const std::string&, std::string&, std::string& error) const override {
    error = "includes are off";
    return false;
  }
};

// The includers that hold nothing, for every Minifier to share.
const Includer& FileIncludes();
const Includer& NoIncludes();

// The folder of a file's path, "" for a bare name (the working folder).
std::string FolderOf(const std::string& path);
