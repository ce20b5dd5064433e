// mirdlek-kb: tools for knowledge-base authors. They load the file with the
// program's own loader and answer with its own matcher, so what they report
// is what the program will do.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "conversation_tests.h"
#include "kb/display.h"
#include "explain.h"
#include "graph.h"
#include "knowledge/tables.h"
#include "kb/loaded_kb.h"
#include "lsp/lsp_server.h"
#include "mirdlek_version.h"
#include "terminal/key_debug.h"
#include "trace.h"

namespace {

using mirdlek::LoadedKb;

constexpr const char* kUsage =
    "usage: mirdlek-kb COMMAND [OPTIONS] [FILE]\n"
    "\n"
    "Tools for authors of a mirdlek knowledge base. FILE defaults to mirdlek.dat.\n"
    "\n"
    "commands:\n"
    "  check    report what the program will do differently from what was likely meant,\n"
    "           as FILE:LINE: error: ..., FILE:LINE: warning: ... and FILE:LINE: note: ...\n"
    "           lines, each with a hint, then a summary line; exit status 1 when an error\n"
    "           or a warning is found (notes alone pass).\n"
    "           Comment lines \";? question\" after a topic's context line or among its\n"
    "           attribute lines are sample questions, asked and expected to reach the topic.\n"
    "  explain  show every line of the file with how the loader reads it\n"
    "  trace    answer the questions on standard input, one a line, as the program would\n"
    "           --why   also show the near misses: topics whose phrase is in the question\n"
    "                   but whose context did not fit, and later topics that would take\n"
    "                   it but for an earlier one\n"
    "           --why-all  say why each earlier topic was passed over\n"
    "           --screen   show each reply as it stands on the screen once typed\n"
    "           --log   print the entries the run would append to mirdlek.log instead\n"
    "  test TESTS  run the conversations written in TESTS through the program's own\n"
    "           engine and report the first turn of each that differs from what the\n"
    "           file expects; exit status 1 when one does. In TESTS, a line \"> question\"\n"
    "           is typed; the lines after it say what must answer it: \"topic KEYWORD\",\n"
    "           \"topic line N\", \"reply START\", \"no-match\" or \"end\". An empty line\n"
    "           ends a conversation; \";\" starts a comment.\n"
    "  graph    print the conversation flow as Graphviz DOT\n"
    "           --svg   render it with dot (Graphviz) to SVG\n"
    "  keys     show the bytes each key sends and the key codes the program reads\n"
    "           from them, until Ctrl-D (reads no file)\n"
    "  lsp      serve the Language Server Protocol on standard input and output, for\n"
    "           editors: check's findings as you type, hover, outline (reads no file)\n"
    "\n"
    "options:\n"
    "  --time HH:MM  the clock at start-up (default: now); it decides the load-time\n"
    "                tokens *TIMEOFDAY* and *timeofday*, and trace's *TIME*\n"
    "  --help        show this text\n"
    "  --version     print the version\n";

constexpr char kVersionLine[] = "mirdlek-kb " MIRDLEK_VERSION "\n";

struct Arguments {
  std::string command;
  std::string file = "mirdlek.dat";
  std::string tests;  // test: the file of conversations
  bool why = false;
  bool why_all = false;
  bool screen = false;
  bool log = false;
  bool svg = false;
  std::optional<mirdlek::ClockTime> time;
};

std::optional<mirdlek::ClockTime> parse_time(const std::string& text) {
  int hour = -1, minute = -1;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%d:%d%c", &hour, &minute, &extra) != 2) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  mirdlek::ClockTime time;
  time.hour = static_cast<uint8_t>(hour);
  time.minute = static_cast<uint8_t>(minute);
  return time;
}

int usage_error(const std::string& message) {
  std::cerr << "mirdlek-kb: " << mirdlek::escape_text(message) << "\n"
            << "Try 'mirdlek-kb --help'.\n";
  return 2;
}

// Empty on success, otherwise what was wrong.
std::string parse_arguments(const std::vector<std::string>& args, Arguments& parsed) {
  bool have_file = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--why") {
      parsed.why = true;
    } else if (arg == "--why-all") {
      parsed.why_all = true;
    } else if (arg == "--screen") {
      parsed.screen = true;
    } else if (arg == "--log") {
      parsed.log = true;
    } else if (arg == "--svg") {
      parsed.svg = true;
    } else if (arg == "--time") {
      if (i + 1 == args.size()) return "--time needs HH:MM";
      parsed.time = parse_time(args[++i]);
      if (!parsed.time) return "--time needs HH:MM, not " + args[i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (parsed.command.empty()) {
      parsed.command = arg;
    } else if (parsed.command == "test" && parsed.tests.empty()) {
      parsed.tests = arg;
    } else if (!have_file) {
      parsed.file = arg;
      have_file = true;
    } else {
      return "more than one file given";
    }
  }
  if (parsed.command.empty()) return "no command given";
  if (parsed.command == "test" && parsed.tests.empty()) return "test needs a file of conversations";
  if ((parsed.why || parsed.why_all || parsed.screen || parsed.log) && parsed.command != "trace")
    return "--why, --why-all, --screen and --log are for trace";
  if (parsed.svg && parsed.command != "graph") return "--svg is for graph";
  return "";
}

mirdlek::LocalTime start_time(const Arguments& args) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  mirdlek::LocalTime start;
  start.date = mirdlek::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  start.time.hour = static_cast<uint8_t>(local.tm_hour);
  start.time.minute = static_cast<uint8_t>(local.tm_min);
  start.time.second = static_cast<uint8_t>(local.tm_sec);
  if (args.time) start.time = *args.time;
  return start;
}

int run_check(const Arguments& args, const LoadedKb& loaded) {
  mirdlek::CheckReport report = mirdlek::check_report(loaded);
  for (const mirdlek::Diagnostic& finding : report.findings)
    std::cout << mirdlek::format_diagnostic(args.file, finding) << "\n";
  std::cout << mirdlek::format_summary(args.file, report) << "\n";
  return mirdlek::has_faults(report) ? 1 : 0;
}

int run_tests(const Arguments& args, const LoadedKb& loaded, const mirdlek::LocalTime& start) {
  std::string error;
  std::optional<std::string> text = mirdlek::read_text_file(args.tests, error);
  if (!text) {
    std::cerr << "mirdlek-kb: " << error << "\n";
    return 2;
  }
  mirdlek::ConversationTests tests = mirdlek::parse_conversation_tests(*text);
  for (const std::string& problem : tests.errors)
    std::cerr << "mirdlek-kb: " << mirdlek::escape_text(args.tests) << ":" << problem << "\n";
  if (!tests.errors.empty()) return 2;
  mirdlek::TestRun run = mirdlek::run_conversation_tests(loaded, tests, args.tests, start);
  std::cout << run.report;
  return run.passed == run.conversations ? 0 : 1;
}

int render_svg(const std::string& dot) {
  std::FILE* renderer = popen("dot -Tsvg", "w");
  if (!renderer) return usage_error("cannot run dot");
  std::fwrite(dot.data(), 1, dot.size(), renderer);
  int status = pclose(renderer);
  if (status != 0) {
    std::cerr << "mirdlek-kb: dot failed; is Graphviz installed? Without it, run\n"
                 "  mirdlek-kb graph FILE > flow.dot   and render flow.dot elsewhere.\n";
    return 2;
  }
  return 0;
}

int too_large_to_render(const Arguments& args, const mirdlek::DotGraph& graph) {
  std::cerr << "mirdlek-kb: the graph has " << graph.edges
            << " edges, more than dot can lay out in "
            << "reasonable time (" << mirdlek::kLargestRenderedGraph << " at most).\n"
            << "Write it as DOT with   mirdlek-kb graph " << mirdlek::escape_text(args.file)
            << " > flow.dot   and render a part of it.\n";
  return 2;
}

int run_command(const Arguments& args) {
  mirdlek::LocalTime start = start_time(args);
  std::string error;
  std::optional<LoadedKb> loaded = mirdlek::load_kb_file(args.file, start.time.hour, error);
  if (!loaded) {
    std::cerr << "mirdlek-kb: " << error << "\n";
    return 2;
  }
  if (args.command == "check") return run_check(args, *loaded);
  if (args.command == "test") return run_tests(args, *loaded, start);
  if (args.command == "explain") {
    mirdlek::explain_kb(*loaded, std::cout);
    return 0;
  }
  if (args.command == "trace") {
    // Typed at a terminal, trace would otherwise sit silent, seemingly hung.
    if (isatty(STDIN_FILENO))
      std::cerr << "mirdlek-kb: type the questions, one a line; Ctrl-D ends\n";
    mirdlek::TraceOptions options;
    options.why = args.why;
    options.why_all = args.why_all;
    options.screen = args.screen;
    options.log_entries = args.log;
    options.start = start;
    mirdlek::run_trace(*loaded, std::cin, std::cout, options);
    return 0;
  }
  mirdlek::DotGraph graph = mirdlek::graph_flow(*loaded);
  if (args.svg) {
    if (graph.edges > mirdlek::kLargestRenderedGraph) return too_large_to_render(args, graph);
    std::cout.flush();
    return render_svg(graph.dot);
  }
  std::cout << graph.dot;
  return 0;
}

bool is_command(const std::string& name) {
  return name == "check" || name == "test" || name == "explain" || name == "trace" ||
         name == "graph" || name == "keys" || name == "lsp";
}

int run_keys() {
  if (mirdlek::run_key_debug()) return 0;
  std::cerr << "mirdlek-kb: keys needs a terminal on standard input\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << kVersionLine;
      return 0;
    }
  }
  Arguments parsed;
  std::string problem = parse_arguments(args, parsed);
  if (!problem.empty()) return usage_error(problem);
  if (!is_command(parsed.command)) return usage_error("unknown command " + parsed.command);
  if (parsed.command == "keys") return run_keys();
  if (parsed.command == "lsp")
    return mirdlek::run_lsp_server(STDIN_FILENO, STDOUT_FILENO, start_time(parsed).time.hour);
  try {
    return run_command(parsed);
  } catch (const std::bad_alloc&) {
    std::cerr << "mirdlek-kb: out of memory\n";
    return 2;
  }
}
