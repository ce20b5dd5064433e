// mirdlek-kb: tools for knowledge-base authors. They load the file with the
// program's own loader and answer with its own matcher, so what they report
// is what the program will do.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "conversation_tests.h"
#include "coverage.h"
#include "explain.h"
#include "graph.h"
#include "kb/display.h"
#include "kb/loaded_kb.h"
#include "knowledge/tables.h"
#include "log_reader.h"
#include "log_report.h"
#include "lsp/lsp_server.h"
#include "mirdlek_version.h"
#include "terminal/key_debug.h"
#include "test_recording.h"
#include "trace.h"

namespace {

using mirdlek::LoadedKb;

// Adjacent string literals join at compile time, so MIRDLEK_VERSION has to be a macro that expands
// to a string literal. The line break is already part of the text.
constexpr char kVersionLine[] = "mirdlek-kb " MIRDLEK_VERSION "\n";
constexpr const char* kDefaultFile = "mirdlek.dat";

// What the command line asked for, once every option is read.
struct Arguments {
  std::string command;
  std::vector<std::string> operands;  // the words after the command, in order
  // A flag is set by its option's entry in options(), and parse_arguments refuses an option that
  // the command does not take. A run function can therefore ignore the flags of other commands.
  bool why = false;
  bool why_all = false;
  bool screen = false;
  bool log = false;
  bool svg = false;
  bool verbose = false;
  std::optional<std::string> kb;  // log: the knowledge base to replay the logs on
  bool samples = false;
  bool json = false;
  bool record = false;    // test: write tests for the questions instead
  bool update = false;    // test: rewrite the expectations that differ
  bool coverage = false;  // check, test: what the samples and tests reach
  // Empty means that no --time was given, and start_time then keeps the machine's clock.
  std::optional<mirdlek::ClockTime> time;
};

// A subcommand: how --help lists it, which operands it takes and what runs
// it. --help, the argument parser and the dispatcher read this one table,
// so a command cannot be listed but not run, or run but not listed.
struct Command {
  std::string_view name;
  std::string_view operands;  // as the usage line shows them after the name
  std::string_view help;      // what --help says of it, one line or more
  // Both bounds are inclusive and are checked by parse_arguments before anything runs. That is why
  // run_tests and record_tests may read operands[0] without a test: "test" has 1 here.
  size_t fewest_operands;
  size_t most_operands;
  // The result becomes the exit status of the program: 0 for success, 1 when check or test finds
  // something, 2 when the command could not do its work.
  int (*run)(const Arguments&);
};

// An option: its name, the value it takes (empty: none), the commands it is
// for (empty: every command that reads a knowledge base), what --help says,
// and what it sets. Returns what is wrong with the value, or empty.
struct Option {
  std::string_view name;
  std::string_view value;
  std::vector<std::string_view> commands;
  std::string_view help;
  // Called as soon as the option is read, before the parser knows whether the command takes it. A
  // captureless lambda fits this plain function pointer.
  std::string (*set)(Arguments&, const std::string& value);
};

std::optional<mirdlek::ClockTime> parse_time(const std::string& text) {
  int hour = -1, minute = -1;
  char extra = 0;
  // The trailing %c is there to catch leftovers. "9:30" fills two fields and passes, "9:30x" fills
  // three and "9" only one, so both of those are refused.
  if (std::sscanf(text.c_str(), "%d:%d%c", &hour, &minute, &extra) != 2) return std::nullopt;
  // The range has to be checked while the values are still ints. After the cast to uint8_t an hour
  // of 256 would have become 0 and looked valid.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  mirdlek::ClockTime time;
  time.hour = static_cast<uint8_t>(hour);
  time.minute = static_cast<uint8_t>(minute);
  return time;
}

// The message can hold words from the command line, so it is escaped before it reaches the
// terminal. Returns the exit status, which lets callers write "return usage_error(...)".
int usage_error(const std::string& message) {
  std::cerr << "mirdlek-kb: " << mirdlek::escape_text(message) << "\n"
            << "Try 'mirdlek-kb --help'.\n";
  return 2;
}

// The moment the program is taken to start. Commands that need it more than once compute it once
// and pass it on, so that loading and answering cannot fall on two sides of an hour change.
mirdlek::LocalTime start_time(const Arguments& args) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  mirdlek::LocalTime start;
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 stand for January 2025.
  start.date = mirdlek::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  start.time.hour = static_cast<uint8_t>(local.tm_hour);
  start.time.minute = static_cast<uint8_t>(local.tm_min);
  start.time.second = static_cast<uint8_t>(local.tm_sec);
  // --time replaces the whole time of day, including the seconds read above, but the date stays
  // today's.
  if (args.time) start.time = *args.time;
  return start;
}

// The knowledge-base file of a command whose last operand, when given, is
// the file.
std::string kb_file(const Arguments& args, size_t operands_before_it) {
  // With one operand before it, as for test, "test t.txt" has 1 operand, which is not more than 1,
  // so the default is used. "test t.txt my.dat" has 2 and gives operands[1].
  return args.operands.size() > operands_before_it ? args.operands[operands_before_it]
                                                   : kDefaultFile;
}

// Loads the file for a command, or says why it cannot and gives nothing.
std::optional<LoadedKb> load_for(const std::string& file, const mirdlek::LocalTime& start) {
  std::string error;
  // Only the hour goes into loading, because the time-of-day tokens in the file are settled at
  // load time. The message is printed here, so callers just return 2 on an empty result.
  std::optional<LoadedKb> loaded = mirdlek::load_kb_file(file, start.time.hour, error);
  if (!loaded) std::cerr << "mirdlek-kb: " << error << "\n";
  return loaded;
}

int run_check(const Arguments& args) {
  std::string file = kb_file(args, 0);
  std::optional<LoadedKb> loaded = load_for(file, start_time(args));
  if (!loaded) return 2;
  // The findings are computed in full before anything is printed. With --verbose the sample
  // outcomes come first, then the findings, and the summary closes the list.
  mirdlek::CheckReport report = mirdlek::check_report(*loaded);
  if (args.verbose)
    for (const mirdlek::SampleOutcome& sample : report.samples)
      std::cout << mirdlek::format_sample(file, *loaded, sample) << "\n";
  for (const mirdlek::Diagnostic& finding : report.findings)
    std::cout << mirdlek::format_diagnostic(file, finding) << "\n";
  std::cout << mirdlek::format_summary(file, report) << "\n";
  // Coverage is extra output only. What it lists as unreached does not change the exit status,
  // which depends on has_faults alone.
  if (args.coverage) {
    mirdlek::Coverage coverage(*loaded);
    coverage.add_sample_questions();
    std::cout << "\n" << coverage.report(file, "the sample questions");
  }
  return mirdlek::has_faults(report) ? 1 : 0;
}

// The counterpart of load_for for plain text: it prints the reason itself and returns nothing on
// failure.
std::optional<std::string> read_for(const std::string& file) {
  std::string error;
  std::optional<std::string> text = mirdlek::read_text_file(file, error);
  if (!text) std::cerr << "mirdlek-kb: " << error << "\n";
  return text;
}

// Each problem must begin with its line number, since only the file name and a colon are put
// before it. "12: no such topic" for t.txt comes out as "mirdlek-kb: t.txt:12: no such topic".
void report_problems(const std::string& file, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems)
    std::cerr << "mirdlek-kb: " << mirdlek::escape_text(file) << ":" << problem << "\n";
}

// --record: the questions of a question file, or of a log's runs, as a
// test file that expects what the knowledge base answers now.
int record_tests(const Arguments& args, const LoadedKb& loaded, const mirdlek::LocalTime& start) {
  const std::string& source = args.operands[0];
  std::optional<std::string> text = read_for(source);
  if (!text) return 2;
  mirdlek::QuestionConversations conversations;
  // The contents decide between log and question file, not the name, so a renamed log is still
  // read as one.
  if (mirdlek::begins_as_log(*text)) {
    std::istringstream log(*text);
    try {
      conversations = mirdlek::read_logged_questions(log);
    } catch (const mirdlek::LogFormatError& failure) {
      // A log stops at its first format error, which arrives as an exception. It is put into the
      // same "LINE: message" form that the question-file reader collects in its list.
      report_problems(source, {std::to_string(failure.line()) + ": " + failure.what()});
      return 2;
    }
  } else {
    std::vector<std::string> problems;
    conversations = mirdlek::read_question_file(*text, problems);
    report_problems(source, problems);
    if (!problems.empty()) return 2;
  }
  // The new test file goes to standard output and the source stays untouched. Every failure above
  // returns before this line, so redirected output never holds part of a test file from a source
  // that was refused.
  std::cout << mirdlek::record_tests(loaded, conversations, start, source);
  return 0;
}

// --update: the differences, then the expectations of the conversations
// that differ written anew, in place.
int update_tests(const std::string& tests_file, const std::string& text,
                 mirdlek::ConversationTests& tests, const LoadedKb& loaded,
                 const mirdlek::LocalTime& start) {
  // Expectations that cannot be resolved are reported, but unlike in run_tests they do not end the
  // command here. The text was already parsed without errors by the caller.
  mirdlek::resolve_expectations(loaded, tests);
  report_problems(tests_file, tests.errors);
  // The run comes before the rewrite, so the report shows the differences against the old
  // expectations.
  mirdlek::TestRun run = mirdlek::run_conversation_tests(loaded, tests, tests_file, start);
  std::cout << run.report;
  mirdlek::TestUpdate update = mirdlek::update_tests(loaded, text, tests, start);
  std::string error;
  // The file is replaced only when at least one conversation changed. With nothing to update it is
  // not written at all, and the line below reports 0 conversations.
  if (update.updated > 0 && !mirdlek::replace_file(tests_file, update.text, error)) {
    std::cerr << "mirdlek-kb: " << error << "\n";
    return 2;
  }
  std::cout << mirdlek::escape_text(tests_file) << ": " << update.updated
            << (update.updated == 1 ? " conversation" : " conversations") << " updated\n";
  // Differences that were found and written back count as success, so --update gives 0 where a
  // plain test run would give 1.
  return 0;
}

int run_tests(const Arguments& args) {
  const std::string& tests_file = args.operands[0];
  mirdlek::LocalTime start = start_time(args);
  std::optional<LoadedKb> loaded = load_for(kb_file(args, 1), start);
  if (!loaded) return 2;
  // This must come before the file is parsed as tests, because with --record it holds bare
  // questions or a log. It also means that --record wins over --update, and that --coverage has no
  // effect with either of them.
  if (args.record) return record_tests(args, *loaded, start);
  std::optional<std::string> text = read_for(tests_file);
  if (!text) return 2;
  mirdlek::ConversationTests tests = mirdlek::parse_conversation_tests(*text);
  report_problems(tests_file, tests.errors);
  if (!tests.errors.empty()) return 2;
  if (args.update) return update_tests(tests_file, *text, tests, *loaded, start);
  // Parsing looks at the text alone, while this step sets the expectations against the loaded
  // knowledge base. Since the parse errors were empty above, whatever is in the list afterwards
  // comes from here.
  mirdlek::resolve_expectations(*loaded, tests);
  report_problems(tests_file, tests.errors);
  if (!tests.errors.empty()) return 2;
  mirdlek::TestRun run = mirdlek::run_conversation_tests(*loaded, tests, tests_file, start);
  std::cout << run.report;
  if (args.coverage) {
    mirdlek::Coverage coverage(*loaded);
    coverage.add_sample_questions();
    // Coverage is gathered from the sample questions and the tests together, so something counts
    // as reached when either of them reaches it.
    coverage.add_tests(tests, start);
    std::cout << "\n"
              << coverage.report(kb_file(args, 1),
                                 "the sample questions and the conversations in " +
                                     mirdlek::escape_text(tests_file));
  }
  return run.passed == run.conversations ? 0 : 1;
}

int run_explain(const Arguments& args) {
  std::optional<LoadedKb> loaded = load_for(kb_file(args, 0), start_time(args));
  if (!loaded) return 2;
  mirdlek::explain_kb(*loaded, std::cout);
  return 0;
}

int run_trace(const Arguments& args) {
  // The same start serves the loader and the conversation, so the time-of-day words fixed at
  // loading agree with the clock that the questions are answered by.
  mirdlek::LocalTime start = start_time(args);
  std::optional<LoadedKb> loaded = load_for(kb_file(args, 0), start);
  if (!loaded) return 2;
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

int render_svg(const std::string& dot) {
  // popen starts a shell, so it normally succeeds even when dot is not installed. That case shows
  // up only as a nonzero status from pclose. The SVG goes straight to this program's standard
  // output, which dot inherits.
  std::FILE* renderer = popen("dot -Tsvg", "w");
  if (!renderer) return usage_error("cannot run dot");
  std::fwrite(dot.data(), 1, dot.size(), renderer);
  // Closing the pipe gives dot its end of input, and pclose then waits for it to finish, so the
  // picture is complete before the status is looked at.
  int status = pclose(renderer);
  if (status != 0) {
    std::cerr << "mirdlek-kb: dot failed; is Graphviz installed? Without it, run\n"
                 "  mirdlek-kb graph FILE > flow.dot   and render flow.dot elsewhere.\n";
    return 2;
  }
  return 0;
}

int too_large_to_render(const std::string& file, const mirdlek::DotGraph& graph) {
  std::cerr << "mirdlek-kb: the graph has " << graph.edges
            << " edges, more than dot can lay out in "
            << "reasonable time (" << mirdlek::kLargestRenderedGraph << " at most).\n"
            << "Write it as DOT with   mirdlek-kb graph " << mirdlek::escape_text(file)
            << " > flow.dot   and render a part of it.\n";
  return 2;
}

int run_graph(const Arguments& args) {
  std::string file = kb_file(args, 0);
  std::optional<LoadedKb> loaded = load_for(file, start_time(args));
  if (!loaded) return 2;
  mirdlek::DotGraph graph = mirdlek::graph_flow(*loaded);
  if (!args.svg) {
    std::cout << graph.dot;
    return 0;
  }
  // Tested before dot is started. A graph with exactly kLargestRenderedGraph edges is still
  // rendered. Plain DOT output has no limit, because it returned above.
  if (graph.edges > mirdlek::kLargestRenderedGraph) return too_large_to_render(file, graph);
  // dot writes to the same standard output through its own buffer. Text still held in cout would
  // otherwise appear after the picture or in the middle of it.
  std::cout.flush();
  return render_svg(graph.dot);
}

// The knowledge base is always read: which topic gave a logged reply is
// known only by setting the reply beside the file's texts.
int run_log(const Arguments& args) {
  std::string file = args.kb.value_or(kDefaultFile);
  std::string error;
  std::optional<std::string> bytes = mirdlek::read_text_file(file, error);
  if (!bytes) {
    std::cerr << "mirdlek-kb: " << error << "\n"
              << "mirdlek-kb: the log report replays the logs on a knowledge base; give it with "
                 "--kb FILE\n";
    return 2;
  }
  // The bytes are moved into the report, so they must not be used again below.
  mirdlek::LogReport report(file, std::move(*bytes));
  // The logs are read in the order given, into one report. Nothing is printed until all of them
  // are read, so a single bad file ends the command without a partial report.
  for (const std::string& name : args.operands) {
    mirdlek::LogInput log_file;
    if (!log_file.open(name, error)) {
      std::cerr << "mirdlek-kb: " << error << "\n";
      return 2;
    }
    std::istream log(&log_file);
    try {
      report.read_log(log, name);
    } catch (const mirdlek::LogFormatError& failure) {
      std::cerr << "mirdlek-kb: " << mirdlek::escape_text(name) << ":" << failure.line() << ": "
                << failure.what() << "\n";
      return 2;
    }
    // A stream shows a failed read simply as the end of its input, so read_log can return normally
    // on a log that was cut short. The buffer keeps the error number, and without this test the
    // report would count such a log as whole.
    if (log_file.read_error() != 0) {
      std::cerr << "mirdlek-kb: cannot read " << mirdlek::escape_text(name) << ": "
                << std::strerror(log_file.read_error()) << "\n";
      return 2;
    }
  }
  // --json wins when --samples is given as well.
  std::cout << (args.json ? report.json() : args.samples ? report.samples() : report.text());
  return 0;
}

int run_keys(const Arguments&) {
  // A false result is taken to mean that standard input is not a terminal. The command has no
  // other failure to report.
  if (mirdlek::run_key_debug()) return 0;
  std::cerr << "mirdlek-kb: keys needs a terminal on standard input\n";
  return 2;
}

int run_lsp(const Arguments& args) {
  // The hour is taken once, when the server starts, and stays the same for the whole session
  // however long the editor runs. This is also why lsp accepts --time although it reads no file.
  return mirdlek::run_lsp_server(STDIN_FILENO, STDOUT_FILENO, start_time(args).time.hour);
}

// The table is built on the first call and lives until the program ends, so the pointers that
// find_command hands out stay valid. To add a command, write its run function above and one entry
// here; the numbers are the fewest and most operands.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"check", "[FILE]",
       "report what the program will do differently from what was likely meant,\n"
       "as FILE:LINE: error: ..., FILE:LINE: warning: ... and FILE:LINE: note: ...\n"
       "lines, each with a hint, then a summary line; exit status 1 when an error\n"
       "or a warning is found (notes alone pass).\n"
       "Comment lines \";? question\" after a topic's context line or among its\n"
       "attribute lines are sample questions, asked and expected to reach the topic.",
       0, 1, run_check},
      {"explain", "[FILE]", "show every line of the file with how the loader reads it", 0, 1,
       run_explain},
      {"trace", "[FILE]",
       "answer the questions on standard input, one a line, as the program would", 0, 1, run_trace},
      {"test", "TESTS [FILE]",
       "run the conversations written in TESTS through the program's own\n"
       "engine and report the first turn of each that differs from what the\n"
       "file expects; exit status 1 when one does. In TESTS, a line \"> question\"\n"
       "is typed; the lines after it say what must answer it: topic KEYWORD,\n"
       "topic KEYWORD after \"CONTEXT START\", topic line N, reply START,\n"
       "no-match or end. An empty line ends a conversation; \";\" starts a\n"
       "comment. Mistakes in TESTS (a topic it names that no topic or several\n"
       "are, a line past the file, a question without expectation): exit status 2.",
       1, 2, run_tests},
      {"log", "LOG...",
       "report what the conversations in the logs (mirdlek.log files, from the\n"
       "program or the browser edition's \"Save log\") asked: the questions no\n"
       "topic answered, most asked first, with the topics that come nearest; the\n"
       "topics that ran out of responses; the runs that ran out of no-match\n"
       "replies; how often each topic answered. Each run is replayed on the\n"
       "knowledge base (--kb, default mirdlek.dat), which also lists the questions\n"
       "it answers differently now. Writes nothing; exit status 2 for a file\n"
       "that is not a mirdlek log.",
       1, std::numeric_limits<size_t>::max(), run_log},
      {"graph", "[FILE]", "print the conversation flow as Graphviz DOT", 0, 1, run_graph},
      {"keys", "",
       "show the bytes each key sends and the key codes the program reads\n"
       "from them, until Ctrl-D (reads no file)",
       0, 0, run_keys},
      {"lsp", "",
       "serve the Language Server Protocol on standard input and output, for\n"
       "editors: check's findings as you type, hover, outline (reads no file)",
       0, 0, run_lsp},
  };
  return table;
}

// The shared setter of the options without a value. It takes the field as a pointer to member and
// returns the empty string that Option::set uses for "no problem".
std::string set_flag(bool Arguments::*flag, Arguments& args) {
  args.*flag = true;
  return "";
}

// The order here is the order in --help and in the list that options_of builds. An entry with an
// empty command list is shown in the general section instead of under a command.
const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"--why",
       "",
       {"trace"},
       "also show the near misses: topics whose phrase is in the question\n"
       "but whose context did not fit, and later topics that would take\n"
       "it but for an earlier one",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::why, a); }},
      {"--why-all",
       "",
       {"trace"},
       "say why each earlier topic was passed over",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::why_all, a); }},
      {"--screen",
       "",
       {"trace"},
       "show each reply as it stands on the screen once typed",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::screen, a); }},
      {"--log",
       "",
       {"trace"},
       "print the entries the run would append to mirdlek.log instead",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::log, a); }},
      {"--kb",
       "FILE",
       {"log"},
       "the knowledge base to replay the logs on (default: mirdlek.dat)",
       [](Arguments& a, const std::string& value) -> std::string {
         // The lambda has to name its return type: from the "" below, the compiler would deduce
         // const char*, and the lambda would no longer convert to the pointer type of Option::set.
         a.kb = value;
         return "";
       }},
      {"--samples",
       "",
       {"log"},
       "print only the questions no topic answered, as \";? \" sample-question\n"
       "lines to paste under a topic",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::samples, a); }},
      {"--json",
       "",
       {"log"},
       "print the report as JSON, for scripts",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::json, a); }},
      {"--record",
       "",
       {"test"},
       "TESTS is a file of questions instead (one a line, an empty line\n"
       "between conversations) or a log (each run one conversation): print\n"
       "a test file that expects what the knowledge base answers now",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::record, a); }},
      {"--update",
       "",
       {"test"},
       "show the differences, then rewrite in TESTS the expectations of the\n"
       "conversations that differ, leaving every other line as it is",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::update, a); }},
      {"--coverage",
       "",
       {"check", "test"},
       "then list which topics, responses, aliases, context links and no-match\n"
       "replies the sample questions (and the tests) reach, and FILE:LINE: each\n"
       "that none of them reaches",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::coverage, a); }},
      {"--svg",
       "",
       {"graph"},
       "render it with dot (Graphviz) to SVG",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::svg, a); }},
      {"--verbose",
       "",
       {"check"},
       "first list each sample question with the topic and the phrase\n"
       "that took it",
       [](Arguments& a, const std::string&) { return set_flag(&Arguments::verbose, a); }},
      {"--time",
       "HH:MM",
       {},
       "the clock at start-up (default: now); it decides the load-time\n"
       "tokens *TIMEOFDAY* and *timeofday*, and trace's *TIME*",
       [](Arguments& a, const std::string& value) -> std::string {
         // A bad value leaves the field empty, and that is what the next line tests. "--time
         // 25:00" gives "--time needs HH:MM, not 25:00", and the command does not run.
         a.time = parse_time(value);
         return a.time ? "" : "--time needs HH:MM, not " + value;
       }},
  };
  return table;
}

const Command* find_command(std::string_view name) {
  for (const Command& command : commands())
    if (command.name == name) return &command;
  return nullptr;
}

const Option* find_option(std::string_view name) {
  // The whole word must match, so "--kb=my.dat" is an unknown option. The value has to be a
  // separate word.
  for (const Option& option : options())
    if (option.name == name) return &option;
  return nullptr;
}

bool is_for(const Option& option, std::string_view command) {
  // An option without a command list suits every command except keys. It is the name "keys" that
  // is tested, so another command with no use for --time would have to be added here.
  if (option.commands.empty()) return command != "keys";
  return std::find(option.commands.begin(), option.commands.end(), command) !=
         option.commands.end();
}

// Writes `text` with each of its lines indented to `column`, the first one
// after `lead`, which is padded out to the column.
void write_indented(std::ostream& out, std::string lead, std::string_view text, size_t column) {
  // The lead needs at least one blank after it. At column 22 the lead of --coverage is 21 long and
  // just fits; at column 11 "  log LOG..." is 12 long and gets a line of its own.
  if (lead.size() + 1 > column) {
    out << lead << "\n";
    lead.clear();
  }
  lead.resize(column, ' ');
  size_t start = 0;
  // The "<=" makes an empty text still write one line with its lead. After the last line, start is
  // size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out << lead << text.substr(start, end - start) << "\n";
    lead.assign(column, ' ');
    start = end + 1;
  }
}

std::string option_lead(const Option& option) {
  std::string lead(option.name);
  if (!option.value.empty()) (lead += ' ') += option.value;
  return lead;
}

std::string usage_text() {
  std::ostringstream out;
  out << "usage: mirdlek-kb COMMAND [OPTIONS] [FILE]\n\n"
         "Tools for authors of a mirdlek knowledge base. FILE defaults to mirdlek.dat.\n\n"
         "commands:\n";
  for (const Command& command : commands()) {
    std::string lead = "  " + std::string(command.name);
    // "[FILE]" is left out because the usage line at the top already shows it. Other operands,
    // such as "TESTS [FILE]", are added to the name.
    if (!command.operands.empty() && command.operands != "[FILE]")
      (lead += ' ') += command.operands;
    write_indented(out, lead, command.help, 11);
    // An option listed for two commands, as --coverage is for check and test, is printed under
    // both. The general ones are held back for the section below.
    for (const Option& option : options())
      if (!option.commands.empty() && is_for(option, command.name))
        write_indented(out, "           " + option_lead(option), option.help, 22);
  }
  out << "\noptions:\n";
  for (const Option& option : options())
    if (option.commands.empty()) write_indented(out, "  " + option_lead(option), option.help, 16);
  write_indented(out, "  --help", "show this text", 16);
  write_indented(out, "  --version", "print the version", 16);
  return out.str();
}

std::string options_of(std::string_view command) {
  std::string names;
  for (const Option& option : options()) {
    if (!is_for(option, command)) continue;
    if (!names.empty()) names += ", ";
    names += option.name;
  }
  return names;
}

// Empty on success, otherwise what was wrong.
std::string parse_arguments(const std::vector<std::string>& words, Arguments& parsed) {
  // Options may stand before the command, as in "--json log a.log", so they are collected here and
  // checked against the command only once all words are read.
  std::vector<const Option*> given;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is not an option, because of the size test, and becomes the command or an
    // operand.
    if (word.size() > 1 && word[0] == '-') {
      const Option* option = find_option(word);
      if (!option) return "unknown option " + word;
      std::string value;
      if (!option->value.empty()) {
        if (i + 1 == words.size()) return word + " needs " + std::string(option->value);
        // The next word is taken as the value whatever it looks like: "--kb --json" makes "--json"
        // the file name. The increment keeps the loop from reading that word again.
        value = words[++i];
      }
      std::string problem = option->set(parsed, value);
      if (!problem.empty()) return problem;
      given.push_back(option);
    } else if (parsed.command.empty()) {
      parsed.command = word;
    } else {
      parsed.operands.push_back(word);
    }
  }
  if (parsed.command.empty()) return "no command given";
  const Command* command = find_command(parsed.command);
  if (!command) return "unknown command " + parsed.command;
  for (const Option* option : given)
    if (!is_for(*option, command->name)) {
      // For "trace --json" the message ends in "(it takes --why, --why-all, --screen, --log,
      // --time)". keys takes no option, so its list is empty and the brackets are dropped.
      std::string allowed = options_of(command->name);
      return std::string(option->name) + " is not for " + parsed.command +
             (allowed.empty() ? "" : " (it takes " + allowed + ")");
    }
  if (parsed.operands.size() < command->fewest_operands)
    return parsed.command + " needs " + std::string(command->operands);
  if (parsed.operands.size() > command->most_operands)
    return command->most_operands == 0 ? parsed.command + " reads no file"
                                       : "more than one file given";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // Runs before any parsing, so --help and --version work anywhere on the line, even beside
  // mistakes or in the place of an option's value. Whichever comes first wins.
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      std::cout << usage_text();
      return 0;
    }
    if (word == "--version") {
      std::cout << kVersionLine;
      return 0;
    }
  }
  Arguments parsed;
  std::string problem = parse_arguments(words, parsed);
  if (!problem.empty()) return usage_error(problem);
  try {
    // The pointer cannot be null here, since parse_arguments returns a problem for an unknown
    // command and that has already led to a return.
    return find_command(parsed.command)->run(parsed);
  } catch (const std::bad_alloc&) {
    std::cerr << "mirdlek-kb: out of memory\n";
    return 2;
  }
}
