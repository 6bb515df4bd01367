// quarn-dump: parses beatmap files through the library's descriptor and prints
// what it found.
//
//   quarn-dump FILE                       the whole record as indented JSON
//   quarn-dump --summary PATH...          one line of counts per file
//   quarn-dump --jsonl PATH...            one JSON record per line and file
//   quarn-dump --summary --jsonl PATH...  the counts as one JSON object per line
//   quarn-dump --check PATH...            why each file reads the way it does:
//                                         "file:line: severity: message [code]"
//   quarn-dump --check --jsonl PATH...    one JSON object per finding
//   quarn-dump --derived FILE             the record and, after it, what the
//                                         companion library computes from it:
//                                         object timings, slider ends, statistics
//
// Directories are searched recursively for files ending in --suffix
// (".beatmap"); files named on the command line are taken whatever their name,
// and "-" is standard input. -j N parses on N threads (the library keeps no
// state, so calls run side by side); the output keeps the order of the inputs.
// An input that cannot be read (a file, a directory below one that was named,
// a broken link) is reported on stderr and skipped; the exit status is 1 when
// any was (or, with --check, when any file has a finding of severity error),
// 2 for a bad command line.
//
// Array sizes come from quarn_engine.hpp: every array is sized from an upper
// bound computed from the input, so no line is ever rejected for lack of room
// (parsed_file.h). JSON is written while the record is walked (json_text.h,
// record_json.h), never held whole.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "derived_values.h"
#include "json_text.h"
#include "parsed_file.h"
#include "quarn_analysis.h"
#include "quarn_engine.hpp"
#include "record_json.h"

#ifndef QUARN_DUMP_BACKEND
#define QUARN_DUMP_BACKEND "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using quarn_dump::json_text;

// The names --sections takes, and their flags.
constexpr std::string_view section_names[] = {"general",       "editor",  "metadata",    "difficulty",       "events",
                                              "timing_points", "colours", "hit_objects", "unknown_sections", "all"};
constexpr uint32_t section_flags[] = {QUARN_PARSE_GENERAL,    QUARN_PARSE_EDITOR,      QUARN_PARSE_METADATA,
                                      QUARN_PARSE_DIFFICULTY, QUARN_PARSE_EVENTS,      QUARN_PARSE_TIMING_POINTS,
                                      QUARN_PARSE_COLOURS,    QUARN_PARSE_HIT_OBJECTS, QUARN_PARSE_UNKNOWN_SECTIONS,
                                      QUARN_PARSE_ALL};
static_assert(std::size(section_names) == std::size(section_flags));

// The names, comma-separated, wrapped at about 78 columns after `indent`.
template <typename Names>
std::string name_list(const Names& names, std::size_t indent) {
    std::string out, line;
    for (const std::string_view name : names) {
        const std::string word = std::string(name) + (name == names[std::size(names) - 1] ? "" : ",");
        if (!line.empty() && indent + line.size() + 1 + word.size() > 78) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + std::string(indent, ' ') + line + "\n";
}

std::string usage() {
    return "usage: quarn-dump [options] PATH...\n"
           "  One FILE without --summary or --jsonl prints its whole record as indented JSON.\n"
           "  Directories are searched recursively for files ending in the suffix; files named\n"
           "  on the command line are read whatever their name; - reads standard input.\n"
           "\n"
           "options:\n"
           "  --summary             one line of counts per file (\"PATH<TAB>name=value ...\")\n"
           "  --jsonl               one JSON object per line and file (with --summary: the counts;\n"
           "                        with --check: one per finding)\n"
           "  --check               why each file reads the way it does, one finding per line:\n"
           "                        file:line: severity: message [code]\n"
           "  --sections LIST       parse only these sections (default: all; an empty list: none);\n"
           "                        names:\n" +
           name_list(section_names, 8) +
           "  --derived             add what the companion library computes from the record, after\n"
           "                        its members: object_timings (the timing in force at each hit\n"
           "                        object, its end time and slider timing), slider_ends (when and\n"
           "                        where each slider ends, its path at the default tolerance) and\n"
           "                        statistics (BPM, drain time, objects by kind); computed from the\n"
           "                        sections parsed, so give them all (the default) for true values\n"
           "  --fields LIST         write only these members of the JSON record (in record order;\n"
           "                        the sections to parse are still chosen by --sections; the derived\n"
           "                        members may be named without --derived); names:\n" +
           name_list(quarn_dump::record_field_names(), 8) +
           "  --version-default N   format version assumed when a file has no version line (14)\n"
           "  -j, --jobs N          parse on N threads (1 to 256; the output keeps the input order)\n"
           "  --suffix SUFFIX       file name ending searched for in directories (.beatmap)\n"
           "  --version             the release, the library file loaded and its interface version,\n"
           "                        and the vector backend\n"
           "  -h, --help            this text\n"
           "\n"
           "exit status: 0 success, 1 an input could not be read or the output not written\n"
           "(or, with --check, a file has a finding of severity error), 2 a bad command line\n";
}

// Batches at least this long show a progress line when stderr is a terminal.
constexpr size_t progress_threshold = 100;

struct options {
    std::vector<std::string> paths;
    uint32_t flags = QUARN_PARSE_ALL;
    int32_t version_default = 14;
    bool summary = false;
    bool check = false;
    bool derived = false;
    bool jsonl = false;
    unsigned jobs = 1;
    std::string suffix = ".beatmap";
    quarn_dump::field_set fields = quarn_dump::all_fields();
    bool fields_given = false;
};

[[noreturn]] void usage_error(const std::string& message) {
    std::cerr << "quarn-dump: " << message << "\n";
    std::exit(2);
}

template <typename Names>
std::string joined(const Names& names) {
    std::string out;
    for (const std::string_view name : names) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

// The names of a comma-separated list. An empty list names nothing, and a
// comma at its end is allowed; an empty name elsewhere is one that is unknown.
std::vector<std::string_view> list_names(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        names.push_back(list.substr(0, comma));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return names;
}

uint32_t section_list(std::string_view list) {
    uint32_t flags = 0;
    for (const std::string_view name : list_names(list)) {
        const auto* found = std::find(std::begin(section_names), std::end(section_names), name);
        if (found == std::end(section_names))
            usage_error("unknown section name '" + std::string(name) + "' (known: " + joined(section_names) + ")");
        flags |= section_flags[found - std::begin(section_names)];
    }
    return flags;
}

long integer_argument(std::string_view option, const std::string& value, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        usage_error(std::string(option) + " needs an integer from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + value + "'");
    return v;
}

// The file the library was loaded from, when the loader can say.
std::string loaded_library_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&quarn_engine_v2), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code error;
    const fs::path resolved = fs::canonical(info.dli_fname, error);  // the versioned file, not its links
    return error ? std::string(info.dli_fname) : resolved.string();
}

// What --version prints: the release quarn-dump was built as, the library it
// loaded (its file, whose name carries its release, and the interface version
// its descriptor reports) and the vector backend it was built for.
int print_version() {
    const engine_descriptor* engine = quarn_engine_v2();
    const std::string library = loaded_library_path();
    std::cout << "quarn-dump " << QUARN_ENGINE_VERSION_STRING << "\n"
              << "library: " << (library.empty() ? std::string("quarn_engine") : library) << ", interface version "
              << (engine != nullptr ? std::to_string(engine->interface_version) : std::string("unknown")) << "\n"
              << "vector backend: " << QUARN_DUMP_BACKEND << "\n";
    return 0;
}

options parse_arguments(int argc, char** argv) {
    options opt;
    bool only_paths = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (only_paths || arg.empty() || arg[0] != '-' || arg == "-") {
            if (arg.empty())
                usage_error("argument " + std::to_string(i) +
                            " is an empty path (name a file or directory, or - for standard input)");
            if (arg == "-" && std::find(opt.paths.begin(), opt.paths.end(), "-") != opt.paths.end())
                usage_error("standard input (-) can be read only once");
            opt.paths.emplace_back(arg);
            continue;
        }
        // --name=value is the same as --name value.
        std::optional<std::string> inline_value;
        if (arg.starts_with("--")) {
            if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
                inline_value = std::string(arg.substr(equals + 1));
                arg = arg.substr(0, equals);
            }
        }
        const bool takes_value = arg == "--sections" || arg == "--fields" || arg == "--version-default" ||
                                 arg == "-j" || arg == "--jobs" || arg == "--suffix";
        if (inline_value && !takes_value) usage_error(std::string(arg) + " takes no value");
        if (arg == "--") {
            only_paths = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            std::exit(0);
        } else if (arg == "--version") {
            std::exit(print_version());
        } else if (arg == "--summary") {
            opt.summary = true;
        } else if (arg == "--check") {
            opt.check = true;
        } else if (arg == "--derived") {
            opt.derived = true;
        } else if (arg == "--jsonl") {
            opt.jsonl = true;
        } else if (takes_value) {
            if (!inline_value && i + 1 >= argc) usage_error(std::string(arg) + " needs a value");
            const std::string value = inline_value ? *inline_value : argv[++i];
            if (arg == "--sections") {
                opt.flags = section_list(value);
            } else if (arg == "--fields") {
                opt.fields.reset();
                for (const std::string_view name : list_names(value)) {
                    const std::optional<std::size_t> field = quarn_dump::record_field_index(name);
                    if (!field)
                        usage_error("unknown field name '" + std::string(name) +
                                    "' (known: " + joined(quarn_dump::record_field_names()) + ")");
                    opt.fields.set(*field);
                }
                opt.fields_given = true;
            } else if (arg == "--version-default") {
                opt.version_default = static_cast<int32_t>(integer_argument(arg, value, INT32_MIN, INT32_MAX));
            } else if (arg == "--suffix") {
                opt.suffix = value;
            } else {
                opt.jobs = static_cast<unsigned>(integer_argument(arg, value, 1, 256));
            }
        } else {
            usage_error("unknown option '" + std::string(arg) + "' (see quarn-dump --help)");
        }
    }
    if (opt.check && opt.summary) usage_error("--check and --summary do not go together");
    if (opt.fields_given && (opt.summary || opt.check))
        usage_error(std::string("--fields chooses members of the JSON record, not of ") +
                    (opt.summary ? "--summary" : "--check"));
    if (opt.derived && (opt.summary || opt.check))
        usage_error(std::string("--derived adds members to the JSON record, not to ") +
                    (opt.summary ? "--summary" : "--check"));
    if (opt.derived && !opt.fields_given) opt.fields |= quarn_dump::derived_fields();
    if (opt.paths.empty()) usage_error("no input (see quarn-dump --help)");
    return opt;
}

// ---- input and output -----------------------------------------------------------

// Standard output. A failed write is remembered and reported at the end.
class stdout_sink final : public quarn_dump::byte_sink {
public:
    void write(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
};

// Reports a failure to write standard output; true when there was none.
bool output_written() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::cerr << "quarn-dump: cannot write the output: " << std::strerror(errno != 0 ? errno : EIO) << "\n";
    return false;
}

// Writes what the options ask for about one parsed file; `derived` holds the
// derived members that the fields name.
void write_result(quarn_dump::byte_sink& sink, const std::string& path, const beatmap& record,
                  const quarn_dump::derived_values& derived, const options& opt, bool single) {
    if (opt.summary && !opt.jsonl) {
        sink.write(path + "\t" + quarn_dump::count_words(record) + "\n");
        return;
    }
    json_text out(sink, single ? json_text::layout::pretty : json_text::layout::compact);
    out.begin_object();
    if (!single) {
        out.key("path");
        out.string(path);
    }
    if (opt.summary)
        quarn_dump::write_counts(out, record);
    else
        quarn_dump::write_record_fields(out, record, opt.fields, &derived);
    out.end_object();
    out.newline();
    out.flush();
}

// ---- --check ---------------------------------------------------------------------

// Set once any checked file has a finding of severity error: the exit status.
std::atomic<bool> error_finding_seen{false};

// The input of --check: the file, or all of standard input for "-".
quarn_engine::padded_input read_check_input(const std::string& path, std::error_code& error) {
    if (path != "-") return quarn_engine::padded_input::read_file(path, error);
    std::vector<uint8_t> bytes;
    char block[1 << 16];
    while (std::cin.read(block, sizeof block) || std::cin.gcount() > 0)
        bytes.insert(bytes.end(), block, block + std::cin.gcount());
    if (std::cin.bad()) error = std::make_error_code(std::errc::io_error);
    return quarn_engine::padded_input(std::move(bytes));
}

// A line's text for a terminal: control bytes and DEL as \xNN, the rest as is.
std::string printable(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// "file:line: severity: message [code]", the line's text indented below it;
// a finding about the whole file has no line number. With --jsonl, one JSON
// object per finding.
void write_findings(quarn_dump::byte_sink& sink, const std::string& path,
                    const std::vector<quarn_engine::finding>& findings, const options& opt) {
    for (const quarn_engine::finding& f : findings) {
        if (f.severity == QUARN_CHECK_ERROR) error_finding_seen = true;
        if (opt.jsonl) {
            json_text out(sink, json_text::layout::compact);
            out.begin_object();
            out.key("path");
            out.string(path);
            out.key("line");
            out.unsigned_integer(f.line);
            out.key("severity");
            out.string(f.severity_name);
            out.key("code");
            out.string(f.code_name);
            out.key("message");
            out.string(f.message);
            out.key("section");
            out.unsigned_integer(f.section);
            out.key("offset");
            out.unsigned_integer(f.offset);
            out.key("count");
            out.unsigned_integer(f.count);
            out.key("text");
            out.string(f.text);
            out.key("text_cut");
            out.boolean(f.text_cut);
            out.end_object();
            out.newline();
            out.flush();
            continue;
        }
        std::string o = path + ":";
        if (f.line != 0) (o += std::to_string(f.line)) += ':';
        o += ' ';
        (((o += f.severity_name) += ": ") += f.message) += " [";
        (o += f.code_name) += "]\n";
        if (!f.text.empty()) (((o += "    | ") += printable(f.text)) += f.text_cut ? " ..." : "") += '\n';
        sink.write(o);
    }
}

// ---- one file -----------------------------------------------------------------

// Reads, parses (or checks) and writes one file; returns what went wrong, if
// anything.
std::string inspect(const std::string& path, const options& opt, quarn_dump::byte_sink& sink, bool single) {
    try {
        std::error_code error;
        if (opt.check) {
            const quarn_engine::padded_input input = read_check_input(path, error);
            if (error) return path + ": " + error.message();
            write_findings(sink, path, quarn_engine::check(input, opt.flags, opt.version_default), opt);
            return {};
        }
        const quarn_dump::parsed_file parsed =
            quarn_dump::parsed_file::read(path, opt.flags, quarn_engine::default_beatmap(opt.version_default), error);
        if (error) return path + ": " + error.message();
        // The derived members first: a failure there leaves no partial output.
        quarn_dump::derived_values derived;
        if (!opt.summary && (opt.fields & quarn_dump::derived_fields()).any()) {
            const auto named = [&](std::string_view name) {
                return opt.fields.test(*quarn_dump::record_field_index(name));
            };
            derived = quarn_dump::derive(parsed.record(), named("object_timings"), named("slider_ends"),
                                         named("statistics"));
        }
        write_result(sink, path, parsed.record(), derived, opt, single);
        return {};
    } catch (const std::bad_alloc&) {
        return path + ": not enough memory to hold the file and its records";
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
}

// ---- the batch ----------------------------------------------------------------

bool has_suffix(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Adds the files below `directory` whose names end in the suffix to `files`,
// and what could not be examined to `errors`: a subdirectory that cannot be
// read, a matching name that is a broken link or no regular file. Links to
// directories are not followed (they could form cycles).
void walk(const fs::path& directory, const std::string& suffix, std::vector<std::string>& files,
          std::vector<std::string>& errors) {
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().string();
        std::error_code type_error;
        if (entry.is_directory(type_error) && !entry.is_symlink(type_error)) {
            walk(entry.path(), suffix, files, errors);
            continue;
        }
        if (!has_suffix(name, suffix)) continue;
        const fs::file_status status = entry.status(type_error);  // follows links
        if (type_error)
            errors.push_back(name + ": " + type_error.message());
        else if (fs::is_regular_file(status))
            files.push_back(name);
        else if (!fs::is_directory(status))
            errors.push_back(name + ": not a regular file");
    }
    if (error) errors.push_back(directory.string() + ": " + error.message());
}

// Expands directories into the files below them that end in the suffix, in
// name order; the other paths stay as they are (read errors are reported
// when they are read).
std::vector<std::string> expand(const options& opt, std::vector<std::string>& walk_errors) {
    std::vector<std::string> files;
    for (const std::string& path : opt.paths) {
        std::error_code error;
        if (path == "-" || !fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        walk(path, opt.suffix, found, walk_errors);
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    std::sort(walk_errors.begin(), walk_errors.end());
    return files;
}

// One line on stderr, redrawn in place, at most ten times a second.
class progress_line {
public:
    progress_line(size_t total, bool enabled) : total_(total), enabled_(enabled) {}

    void update(size_t done, size_t failed) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::fprintf(stderr, "\rquarn-dump: %zu/%zu files, %zu failed\033[K", done, total_, failed);
        std::fflush(stderr);
        drawn_ = true;
    }
    // Clears the line so that other output starts on a clean line.
    void clear() {
        if (!drawn_) return;
        std::fflush(stdout);
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }

private:
    size_t total_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// Writes the results of a batch in input order while several threads make
// them. A file's output is held in memory while an earlier file's is still
// being written; once it grows past `hold_limit`, its thread waits for the
// file's turn and from then on writes straight to standard output. Threads
// run at most `window` files ahead of the one being written. So memory stays
// within threads x (input and arrays of one file) + window x hold_limit,
// whatever the size of the outputs.
class ordered_output {
public:
    static constexpr std::size_t hold_limit = 1 << 20;

    ordered_output(std::size_t files, std::size_t window, std::size_t earlier_failures, progress_line& progress)
        : parked_(files), window_(window), failed_(earlier_failures), progress_(progress) {}

    // The next file to work on, or none when all are taken.
    std::optional<std::size_t> claim() {
        std::unique_lock<std::mutex> hold(lock_);
        turn_changed_.wait(hold, [&] { return claimed_ >= parked_.size() || claimed_ < next_ + window_; });
        if (claimed_ >= parked_.size()) return std::nullopt;
        return claimed_++;
    }

    // What one file's thread writes into.
    class file_sink final : public quarn_dump::byte_sink {
    public:
        file_sink(ordered_output& batch, std::size_t index) : batch_(batch), index_(index) {}

        void write(std::string_view bytes) override {
            if (streaming_) {
                std::fwrite(bytes.data(), 1, bytes.size(), stdout);
                return;
            }
            held_.append(bytes);
            if (held_.size() < hold_limit) return;
            batch_.wait_for_turn(index_);
            batch_.start_streaming(held_);
            std::string().swap(held_);
            streaming_ = true;
        }

        // The file is done; `error` says why it failed, if it did.
        void finish(std::string error) {
            if (streaming_)
                batch_.finish_streamed(index_);
            else
                batch_.finish(index_, std::move(held_), std::move(error));
        }

    private:
        ordered_output& batch_;
        std::size_t index_;
        std::string held_;
        bool streaming_ = false;
    };

    std::size_t failed() const { return failed_; }

private:
    struct result {
        std::string output;
        std::string error;
        bool ready = false;
    };

    void wait_for_turn(std::size_t index) {
        std::unique_lock<std::mutex> hold(lock_);
        turn_changed_.wait(hold, [&] { return next_ == index; });
    }

    // Only the thread whose turn it is gets here: it alone writes.
    void start_streaming(const std::string& first_bytes) {
        if (shared_terminal_) progress_.clear();
        std::fwrite(first_bytes.data(), 1, first_bytes.size(), stdout);
    }

    void emit(const result& r) {
        if (!r.error.empty() || (shared_terminal_ && !r.output.empty())) progress_.clear();
        if (!r.error.empty()) {
            ++failed_;
            std::cerr << "quarn-dump: " << r.error << "\n";
        }
        std::fwrite(r.output.data(), 1, r.output.size(), stdout);
    }

    // After the file at `next_` is written: hands the turn on, writing the
    // results that are already waiting.
    void advance(std::unique_lock<std::mutex>& hold) {
        progress_.update(next_ + 1, failed_);
        for (++next_; next_ < parked_.size() && parked_[next_].ready; ++next_) {
            const result r = std::move(parked_[next_]);
            parked_[next_] = result{};
            hold.unlock();
            emit(r);
            progress_.update(next_ + 1, failed_);
            hold.lock();
        }
        turn_changed_.notify_all();
    }

    void finish(std::size_t index, std::string output, std::string error) {
        std::unique_lock<std::mutex> hold(lock_);
        if (next_ != index) {
            parked_[index] = result{std::move(output), std::move(error), true};
            return;
        }
        hold.unlock();
        emit(result{std::move(output), std::move(error), true});
        hold.lock();
        advance(hold);
    }

    void finish_streamed(std::size_t index) {
        std::unique_lock<std::mutex> hold(lock_);
        (void)index;  // it is next_: the turn came before streaming began
        advance(hold);
    }

    std::mutex lock_;
    std::condition_variable turn_changed_;
    std::vector<result> parked_;  // finished, waiting for their turn
    std::size_t window_;
    std::size_t claimed_ = 0;  // files handed to threads
    std::size_t next_ = 0;     // the file whose output goes out next
    std::size_t failed_;
    progress_line& progress_;
    const bool shared_terminal_ = isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
};

int run_batch(const options& opt) {
    std::vector<std::string> walk_errors;
    const std::vector<std::string> files = expand(opt, walk_errors);
    for (const std::string& e : walk_errors) std::cerr << "quarn-dump: " << e << "\n";
    if (files.empty()) {
        std::cerr << "quarn-dump: no input files (directories are searched for *" << opt.suffix << ")\n";
        return 1;
    }

    progress_line progress(files.size(), files.size() >= progress_threshold && isatty(STDERR_FILENO));
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(opt.jobs, files.size()));
    ordered_output batch(files.size(), 4 * std::size_t{threads}, walk_errors.size(), progress);
    auto work = [&] {
        while (const std::optional<std::size_t> i = batch.claim()) {
            ordered_output::file_sink sink(batch, *i);
            std::string error = inspect(files[*i], opt, sink, false);
            sink.finish(std::move(error));
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    progress.clear();

    const bool written = output_written();
    if (batch.failed() != 0) {
        std::cerr << "quarn-dump: " << batch.failed() << " of " << files.size() + walk_errors.size()
                  << " inputs could not be read\n";
        return 1;
    }
    return written && !error_finding_seen ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const options opt = parse_arguments(argc, argv);
    try {
        quarn_engine::engine();
    } catch (const std::exception& e) {
        std::cerr << "quarn-dump: " << e.what() << "\n";
        return 1;
    }

    std::error_code error;
    const bool single = opt.paths.size() == 1 && !opt.summary && !opt.check && !opt.jsonl &&
                        (opt.paths[0] == "-" || !fs::is_directory(opt.paths[0], error));
    if (!single) return run_batch(opt);

    stdout_sink out;
    const std::string failure = inspect(opt.paths[0], opt, out, true);
    if (!failure.empty()) {
        std::cerr << "quarn-dump: " << failure << "\n";
        return 1;
    }
    return output_written() ? 0 : 1;
}
