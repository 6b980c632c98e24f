/*
 * Builds what the update tests run against by driving real programs: minisign for keys and
 * signatures, tar and Python for packages, and Node for the web server. The tools run through
 * run_tool, which waits for the end and throws on failure, so a broken setup stops the test at
 * once. The server is a child process that shares two paths with the test: the folder it serves,
 * which the put functions fill, and a request log, which the query functions read back. Installs
 * and packages are written by the same bundle writer, so they differ only in version, architecture
 * and later changes.
 */
#include "update_fixtures.hpp"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "common/fake_worker.hpp"
#include "common/run_sync.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

namespace kelo::test {

namespace fs = std::filesystem;

namespace {
// tests/fixtures/update/server.mjs, beside the fake worker's folder.
fs::path server_script() {
  // The first parent_path drops the worker's file name, the second its folder, which leaves the
  // fixtures folder.
  return fs::path(KELO_FAKE_WORKER).parent_path().parent_path() / "update" / "server.mjs";
}
}  // namespace

std::string base64(std::string_view bytes) {
  // The length macro counts the terminating NUL: 3 bytes give 4 characters and the NUL, so 5, and
  // the resize below brings it back to 4. The original variant is the standard alphabet with
  // padding.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

platform::Captured run_tool(Runtime& runtime, std::vector<std::string> argv) {
  // Copied now because argv is moved into the call below, and the error messages still need the
  // name.
  const auto name = argv.front();
  auto run = run_sync(runtime, platform::run_captured(std::move(argv), {.search_path = true}));
  if (!run) throw std::runtime_error("could not start " + name + ": " + run.error());
  if (!run->status.success()) {
    throw std::runtime_error(name + " failed (" + run->status.describe() + "): " + run->err);
  }
  return *run;
}

// -G makes the key pair and -W leaves the secret key without a password, so neither this call nor
// a later signing stops to ask for one.
SigningKey::SigningKey(Runtime& runtime) : runtime_(runtime) {
  run_tool(runtime_, {"minisign", "-G", "-W", "-p", (folder_ / "key.pub").string(), "-s",
                      (folder_ / "key.sec").string()});
}

std::string SigningKey::public_key_file() const {
  return read_file(folder_ / "key.pub");
}

std::string SigningKey::sign(const fs::path& file, std::string_view trusted_comment,
                             bool legacy) const {
  // Every signing writes over this one file. The caller gets the text, so signatures made earlier
  // stay usable.
  const auto signature = folder_ / "out.minisig";
  std::vector<std::string> argv{"minisign", "-S",          "-s", (folder_ / "key.sec").string(),
                                "-m",       file.string(), "-x", signature.string()};
  if (legacy) argv.push_back("-l");
  // Without -t minisign writes a trusted comment of its own, so the signature file has four lines
  // either way.
  if (!trusted_comment.empty()) {
    argv.push_back("-t");
    argv.push_back(std::string(trusted_comment));
  }
  run_tool(runtime_, std::move(argv));
  return read_file(signature);
}

// Returns only after the server has printed its port, so base_url() can be used as soon as the
// object exists.
UpdateServer::UpdateServer(Runtime& runtime) : runtime_(runtime) {
  fs::create_directories(folder_ / "root");
  // The log is there from the start, so the requests can be read before the first one is made.
  write_file(folder_ / "requests.log", "");
  auto child = platform::ChildProcess::spawn(
      runtime_.executor(),
      {node_executable().string(), server_script().string(), (folder_ / "root").string(),
       (folder_ / "requests.log").string()},
      {.input = platform::Input::piped});
  if (!child) throw std::runtime_error("could not start the update server: " + child.error());
  child_ = *child;
  auto out = child_->take_stdout();
  const auto line = run_sync(runtime_, out->next_line());
  // "port 40123" gives "40123": five characters are cut off the front.
  if (!line || !line->starts_with("port ")) {
    // A constructor that throws gets no destructor call, so the child has to be stopped here.
    child_->kill();
    throw std::runtime_error("the update server did not say its port");
  }
  base_url_ = "http://127.0.0.1:" + line->substr(5);
}

// Waits for the child to be gone after killing it, because the members, and with them the folder
// it serves, are destroyed when this body ends.
UpdateServer::~UpdateServer() {
  child_->kill();
  run_sync(runtime_, child_->wait());
}

void UpdateServer::put(std::string_view path, std::string_view body, int status) const {
  // `path` must begin with "/". The slash is cut off because joining an absolute path would
  // replace the folder instead of extending it: "/packages/a" becomes root/packages/a.
  const auto file = folder_ / "root" / std::string(path).substr(1);
  fs::create_directories(file.parent_path());
  write_file(file, body);
  auto status_file = file;
  status_file += ".status";
  if (status != 200) {
    write_file(status_file, std::to_string(status));
  } else {
    // A path that answered 503 before goes back to 200 only when its status file is gone. Removing
    // a file that does not exist is no error.
    fs::remove(status_file);
  }
}

void UpdateServer::put_endless(std::string_view path) const {
  auto file = folder_ / "root" / std::string(path).substr(1);
  fs::create_directories(file.parent_path());
  // Marks the path by a file beside where its body would be, as the status file does.
  file += ".endless";
  write_file(file, "");
}

std::vector<std::string> UpdateServer::requested_paths() const {
  std::vector<std::string> paths;
  const auto log = read_file(folder_ / "requests.log");
  for (const auto line : text::lines(log)) {
    // The log holds one JSON object on each line, so the order of lines is the order of requests.
    paths.push_back(Json::parse(line).at("path").get<std::string>());
  }
  return paths;
}

std::vector<std::string> UpdateServer::accepted_types() const {
  std::vector<std::string> types;
  const auto log = read_file(folder_ / "requests.log");
  for (const auto line : text::lines(log)) {
    // Taken by value, because the parsed object is gone at the end of this statement.
    const auto accept = Json::parse(line).at("accept");
    // A request without the header still adds an entry, so positions match those of
    // requested_paths().
    types.push_back(accept.is_string() ? accept.get<std::string>() : "");
  }
  return types;
}

namespace {

// The version goes into the program, the worker and release.json, so a test can tell from any of
// them which bundle is in place. Existing files are written over.
void write_bundle(const fs::path& prefix, std::string_view version,
                  std::string_view arch = "x86_64") {
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib" / "kelo" / "runtime");
  write_file(prefix / "bin" / "kelo", "#!/bin/sh\necho kelo " + std::string(version) + "\n");
  // Mode 755, as an installed program has.
  fs::permissions(prefix / "bin" / "kelo", fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
  write_file(prefix / "lib" / "kelo" / "runtime" / "worker.mjs",
             "// worker " + std::string(version) + "\n");
  write_file(prefix / "lib" / "kelo" / "release.json",
             compact(Json{{"version", version}, {"target", "linux"}, {"arch", arch}}));
}

}  // namespace

FakeInstall::FakeInstall(std::string_view version) {
  write_bundle(folder_.path(), version);
}

update::InstallLayout FakeInstall::layout() const {
  return *update::InstallLayout::under(folder_.path());
}

std::string FakeInstall::program() const {
  return read_file(folder_ / "bin" / "kelo");
}

std::string FakeInstall::resource() const {
  return read_file(folder_ / "lib" / "kelo" / "runtime" / "worker.mjs");
}

// Looks one level deep, so a clean install gives just bin/kelo and lib/kelo. Names beginning with
// a dot are listed too, which is how a forgotten staging file or folder shows up.
std::vector<std::string> FakeInstall::entries() const {
  std::vector<std::string> names;
  for (const auto* folder : {"bin", "lib"}) {
    for (const auto& entry : fs::directory_iterator(folder_ / folder)) {
      names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  // The file system gives entries in no set order.
  std::sort(names.begin(), names.end());
  return names;
}

fs::path make_package(Runtime& runtime, const fs::path& folder, std::string_view version,
                      std::string_view name, std::string_view arch,
                      const std::function<void(const fs::path& tree)>& adjust) {
  const auto tree = folder / ("tree-" + std::string(name));
  write_bundle(tree, version, arch);
  // Runs after the bundle is written and before it is packed, so files it removes are missing from
  // the package. It must leave both bin and lib, which tar is told to pack.
  if (adjust) adjust(tree);
  const auto package = folder / name;
  // -C makes the names in the archive relative to the tree: bin/kelo, not the full path.
  run_tool(runtime, {"tar", "-czf", package.string(), "-C", tree.string(), "bin", "lib"});
  return package;
}

}  // namespace kelo::test

namespace kelo::test {

fs::path add_hostile_entry(Runtime& runtime, const fs::path& package, std::string_view kind,
                           const fs::path& outside) {
  // With -c Python puts "-c" in argv[0], so the four arguments start at 1. Old members are copied
  // unchanged and the new entry comes last. For "parent" the absolute `outside` follows a run of
  // ".." long enough to climb above the folder it is unpacked in; "through" adds the link first,
  // as the file after it needs it.
  static constexpr const char* script = R"(
import io, sys, tarfile
source, target, kind, outside = sys.argv[1:5]
def entry(name, data=b"planted"):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    return info, io.BytesIO(data)
with tarfile.open(source) as old, tarfile.open(target, "w:gz") as new:
    for member in old.getmembers():
        new.addfile(member, old.extractfile(member) if member.isfile() else None)
    if kind == "absolute":
        new.addfile(*entry(outside))
    elif kind == "parent":
        new.addfile(*entry("lib/kelo/../../../../../../../../../.." + outside))
    else:
        link = tarfile.TarInfo("lib/kelo/out")
        link.type = tarfile.SYMTYPE
        link.linkname = outside
        new.addfile(link)
        if kind == "through":
            new.addfile(*entry("lib/kelo/out/planted"))
)";
  auto hostile = package;
  // The kind goes in front of the name, as in link-kelo.tar.gz, so the source package stays as it
  // was and the variants lie side by side.
  hostile.replace_filename(std::string(kind) + "-" + package.filename().string());
  run_tool(runtime, {"python3", "-c", script, package.string(), hostile.string(), std::string(kind),
                     outside.string()});
  return hostile;
}

}  // namespace kelo::test
