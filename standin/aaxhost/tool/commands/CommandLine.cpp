/*
 * Turns the tool's argument vector into a ParsedCommandLine, and builds the help and usage texts
 * from the same two tables, kCommands and kOptions. ParseCommandLine picks the command from the
 * first argument, then walks the rest in order. Words not starting with "--" collect as
 * positional; each option is looked up, checked against the commands listed for it, and handed
 * with its value to StoreOption, which parses it into Options. After the loop the positional words
 * are split into the bundle and the command's arguments and checked against the command's counts
 * and output names. The first problem found ends parsing with a usage error.
 */
#include "standin/aaxhost/tool/commands/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

namespace aaxhost
{
namespace
{
// One command's table entry. minArguments and maxArguments bound how many positional words may
// follow BUNDLE, and summary, details and example feed HelpText.
struct CommandSpec
{
  const char* name;
  // Its words name the arguments in order. ParseCommandLine reads them to name the first missing
  // one, and Synopsis and HelpText print them as they stand.
  const char* arguments; // after BUNDLE
  int minArguments;
  int maxArguments;
  const char* summary;
  const char* details;
  const char* example;
};

// The commands, in the order the general help lists them and their examples. render needs exactly
// two arguments and cycles at most one. editor allows zero to two here, but ParseCommandLine
// refuses exactly one.
const CommandSpec kCommands[] = {
  {"describe", "", 0, 0, "print the effect description the bundle registers",
   "Loads, starts and registers the bundle and prints what it described: names, category,\n"
   "factories, and every component with its fields, process procedure and properties.",
   "aaxhost describe Vellicor.aaxplugin"},
  {"params", "", 0, 0, "list every host parameter of an instance",
   "Makes an instance (loading --state first, then applying every --set) and lists each host\n"
   "parameter: identifier, name, steps, kind, default and the value the plug-in holds after\n"
   "its own reactions to the settings.",
   "aaxhost params Vellicor.aaxplugin --set \"Link Gains=1\" --set \"Input Gain=6\""},
  {"render", "IN.wav OUT.wav", 2, 2, "render an audio file through an instance",
   "Picks the component whose inputs match the file's channels (main inputs, then the\n"
   "side-chain), loads --state, applies every --set, and renders the file block by block on\n"
   "the host's audio thread at the file's own sample rate (no rate is converted) while\n"
   "automation reaches the plug-in from another thread, the file read ahead and OUT.wav written\n"
   "as it goes on threads of their own. OUT.wav (32-bit float WAV, RF64 with its ds64 chunk\n"
   "first when too large for WAV's sizes; \"-\" for standard output; a name ending in another\n"
   "audio format's extension, such as .mp3, .flac, .ogg, .aiff or .m4a, is refused) holds the\n"
   "main outputs, then any auxiliary outputs. Where the input's length is known before the\n"
   "render, every size in the header is exact from the first byte, to a pipe too: for every\n"
   "input but compressed samples (GSM, ADPCM and the like) in a container, a FLAC stream\n"
   "whose count is 0, and the formats not checked against their headers. For\n"
   "those the length is known only once they are read, and the header is RF64 with\n"
   "sizes that mean \"to the end\" (2^63-1), which sox and ffmpeg read whole with a warning;\n"
   "a file, or standard output redirected to one, then gets its exact sizes once the audio is\n"
   "whole, but a pipe, or standard output opened for appending (>>), keeps them. Every output\n"
   "channel the plug-in leaves unwritten fails the render, as does a fault of the input found\n"
   "on the way or at its end; the parameter values it ran with are printed at the end, with\n"
   "whether the host held each of them. A parameter with an --automate lane is played as a\n"
   "host plays automation in Read mode: the host answers the plug-in's request to set it with\n"
   "the lane's value, so the request changes nothing there.\n"
   "\n"
   "IN.wav may be any file the audio library reads, or MPEG audio (an MP3 or MP2 stream, or\n"
   "in a WAVE, RF64 or BW64 file); every frame it holds when it is opened is rendered, and\n"
   "their count is known then (but for compressed audio under an unfilled size, and FLAC that\n"
   "states no total). A file cut while it is read, or whose read fails, fails the render; one\n"
   "that grows meanwhile renders what it held. MP3 files joined end to end are read part by\n"
   "part, each trimmed by its own Xing or Info frame, and Ogg files joined end to end (chained)\n"
   "chain by chain; FLAC in Ogg, and stereo 8SVX, are refused. A WAVE, RF64, AIFF, AU,\n"
   "Wave64 or CAF file that declares more audio data than it holds, or ends inside a chunk's\n"
   "header, is refused as cut short, as are a FLAC, MP3 (by its Xing or Info frame) or AIFF\n"
   "file that decodes fewer frames than its header states. MPEG audio with junk between two\n"
   "frames is refused as damaged there, and so is one whose sample rate changes. A file that\n"
   "decodes no frame is refused when part of it should be audio (audio data, FLAC frames,\n"
   "Ogg pages with audio or cut short, MPEG frames).\n"
   "\n"
   "A size its writer left unfilled means the data run to the end: all ones (AU's and CAF's\n"
   "\"unknown\", ffmpeg's WAVE, AU and CAF to a pipe), 2^63-1 (ffmpeg's Wave64 to a pipe, and\n"
   "the RF64 this tool writes when it cannot know its output's length), 0x7ffff000 bytes of\n"
   "WAVE data and 0x7f000000 bytes of AIFF or AIFC sound (sox's to a pipe), each also rounded\n"
   "down to whole blocks of the audio as sox writes them, and a size of no audio while audio\n"
   "follows (ffmpeg's RF64 and AIFF to a pipe; sox's CAF, Wave64, WAVE and RF64 through\n"
   "libsndfile to a pipe, whose copies of the header before and after the audio are passed\n"
   "over). Other formats are not checked against their headers.",
   "aaxhost render Vellicor.aaxplugin in.wav out.wav --set Drive=60 --automate \"Drive:0=0,4=100\""},
  {"state", "", 0, 0, "save, load and compare state chunks",
   "Makes an instance, loads --load, applies every --set, saves to --save and compares with\n"
   "--compare, in that order. Chunks that differ end with exit code 4.",
   "aaxhost state Vellicor.aaxplugin --set Drive=33 --save drive.chunk"},
  {"editor", "[IN.wav OUT.wav]", 0, 2, "open an instance's editor in a host window, replay input, take a picture",
   "Makes an instance (loading --state first, then applying every --set), makes its editor\n"
   "with the bundle's editor factory and opens it in a host view container over a host window\n"
   "--opens times, running --frames frames of the main run loop after each opening and\n"
   "highlighting a parameter (--highlight, else the first; in the host's colour code\n"
   "--highlight-colour) while it is open. In the last opening the input options (--click,\n"
   "--drag, --wheel, --key, --type, ...) are replayed in the order given, at points in\n"
   "editor coordinates, with a frame after each, and --png writes the editor's frame (its\n"
   "size times the draw and screen scales). Reports the editor's size, the result of every\n"
   "call, the input replayed, the parameters it changed as the host sees them, the calls the\n"
   "host's objects saw, whether the editor gave back every host reference it took, and then\n"
   "whether the host holds every value the plug-in holds (\"host apart from the plug-in\" names\n"
   "each that it does not; finding out loads the plug-in's own state back).\n"
   "\n"
   "With IN.wav and OUT.wav the file renders through the instance (as render does: component,\n"
   "--block, --automate, --tempo, --play, --offline) while the editor is open. The --opens\n"
   "openings are spread over the file; the frames follow the audio, so --frames is refused.\n"
   "--at SECONDS sets the time of the input options after it (until the next --at; before\n"
   "any, time 0), --png-at SECONDS:FILE takes pictures on the way and --png one at the end;\n"
   "an input or a picture timed after the end of the audio fails the run before it starts.\n"
   "By default the run is deterministic, on a virtual clock that follows the audio: at each\n"
   "block boundary the main thread's work due by then runs first (the frame timer, the\n"
   "editor's timer and idle hook, the input, animations), then the automation due by then is\n"
   "delivered, then the block renders; the same command writes the same files. --realtime\n"
   "plays the file at its own pace instead, with automation from a thread of its own and the\n"
   "main thread serving the editor while blocks render, and counts the blocks that missed\n"
   "their deadline. The report adds the render's and the plug-in's touch, set and release\n"
   "requests with their times.",
   "aaxhost editor Vellicor.aaxplugin --screen-scale 2 --drag 100,200:100,150 --png editor.png\n"
   "  aaxhost editor Vellicor.aaxplugin mix.wav out.wav --set Drive=90 --at 1.5 --drag 100,200:100,150 \\\n"
   "      --png-at 1:loud.png --png end.png"},
  {"cycles", "[N]", 0, 1, "load, register, instantiate, release and unload N times (default 3)",
   "Each cycle uses a fresh host and checks that the bundle leaves no object alive, gives back\n"
   "every host reference and can be unloaded.",
   "aaxhost cycles Vellicor.aaxplugin 10"},
};

// One option's table entry. value is the placeholder printed after the name in help and in the
// "needs a value" error.
struct OptionSpec
{
  const char* name;
  const char* value; // null for a flag
  // Space-separated command names. OptionBelongsTo matches whole words, so an option is accepted
  // only by the commands listed here.
  const char* commands;
  const char* help;
};

// Every option the parser knows, in the order each command's help lists them. Exactly three have
// no value (--play, --offline, --realtime), and these are the three the flag branch of
// ParseCommandLine sets.
const OptionSpec kOptions[] = {
  {"--config", "N", "params render state editor cycles",
   "component (channel configuration) index; render: by the file's channels, else 0"},
  {"--rate", "HZ", "params render state editor",
   "sample rate, 8000 to 384000 (default 48000); with an input file, the file's own (the default: no rate is "
   "converted, so another is refused)"},
  {"--block", "N[,N...]", "render editor", "block sizes, used in turn (default 512)"},
  {"--set", "P=TEXT", "params render state editor",
   "parameter P (identifier or name) from display text, parsed by the plug-in; a number with a unit (Hz or kHz, "
   "dB, %, ms or s) is read in that unit where P shows one of its kind, else refused"},
  {"--set-norm", "P=V", "params render state editor", "parameter P to the normalised value V"},
  {"--automate", "P:T=TEXT,...", "render editor", "automation points (seconds, display text), linear between"},
  {"--automate-norm", "P:T=V,...", "render editor", "the same with normalised values"},
  {"--state", "FILE", "params render editor", "load this chunk data before the settings"},
  {"--tempo", "BPM", "render editor", "transport tempo (default 120)"},
  {"--play", nullptr, "render editor", "the transport runs; its position follows the render"},
  {"--offline", nullptr, "render editor", "tell the plug-in that rendering is offline"},
  {"--track-name", "NAME", "params render state editor", "tell the plug-in the track's name"},
  {"--load", "FILE", "state", "load chunk data"},
  {"--save", "FILE", "state", "save the chunk data"},
  {"--compare", "FILE", "state", "compare chunk data with the instance (exit code 4 when different)"},
  {"--chunk-id", "CODE", "state", "chunk identifier for --load and --compare (four characters)"},
  {"--opens", "N", "editor", "how often the editor is opened and closed (default 1)"},
  {"--highlight", "P", "editor", "parameter P (identifier or name) highlighted while open"},
  {"--highlight-colour", "C", "editor",
   "the host's colour code of the highlight (0 red, 1 blue, 2 green, 3 yellow; default 0); given, the "
   "last opening without audio is highlighted from the opening on, so its frames and picture show it"},
  {"--png", "FILE", "editor", "write the editor's frame as PNG after the input (a name of another image format, "
   "such as .jpg, is refused)"},
  {"--screen-scale", "S", "editor", "backing scale of the screen, 1 to 4 (default 1)"},
  {"--frames", "N", "editor", "frames to run after each opening (default 1)"},
  {"--click", "[MODS+]X,Y", "editor", "left click (MODS: cmd, shift, alt, ctrl joined by +)"},
  {"--right-click", "[MODS+]X,Y", "editor", "right click"},
  {"--double-click", "[MODS+]X,Y", "editor", "double click"},
  {"--drag", "[MODS+]X,Y:X2,Y2", "editor", "left-button drag from X,Y to X2,Y2"},
  {"--move", "[MODS+]X,Y", "editor", "mouse moved to X,Y"},
  {"--wheel", "[MODS+]X,Y:DELTA", "editor", "scroll wheel turned DELTA lines at X,Y"},
  {"--key", "X,Y:[MODS+]KEY", "editor", "key pressed with the mouse at X,Y (a character, Return, Tab, Up, F1, ...)"},
  {"--type", "X,Y:TEXT", "editor", "text typed with the mouse at X,Y"},
  {"--menu", "I[,I...][@W]", "editor",
   "the next native menu answers with item I, from 0 (then I of its submenu ...; - dismisses), from inside the "
   "menu's loop after W: N turns of it, or Nms on the run loop's clock; an item the menu does not have fails the "
   "run"},
  {"--at", "SECONDS", "editor", "with audio: the time of the input options that follow"},
  {"--png-at", "SECONDS:FILE", "editor", "with audio: write the editor's frame at that time (repeatable)"},
  {"--realtime", nullptr, "editor", "with audio: play at the file's pace on live threads"},
};

// The sample rates --rate takes.
constexpr double kLowestRate = 8000.0, kHighestRate = 384000.0;

// A kind of file the tool writes in one format: the extensions of the other formats of its kind,
// which a file named so would claim to be.
struct OutputKind
{
  const char* kind;    // "audio"
  const char* written; // the format written, as the refusal names it
  const char* what;    // the file, as the refusal names it
  // The extension the refusal tells the user to use instead.
  const char* extension;
  // Compared, without the dot, against the lower-cased extension of the name, so entries must be
  // lower case.
  std::vector<const char*> others;
};

// Audio: WAV, with its RF64 and BW64 forms.
const OutputKind kAudioOutput = {"audio", "WAV (RF64 past 4 GiB)", "output", ".wav",
                                 {"mp3", "mp2", "flac", "ogg", "oga", "opus", "aif", "aiff", "aifc", "caf", "au", "snd",
                                  "w64", "m4a", "aac", "wma"}};
// Pictures: PNG only; the --png file and each --png-at file are checked against this list.
const OutputKind kPictureOutput = {"image", "PNG", "picture", ".png",
                                   {"jpg", "jpeg", "jpe", "jfif", "gif", "bmp", "dib", "tif", "tiff", "webp", "heic",
                                    "heif", "avif", "jxl", "jp2", "ico", "icns", "tga", "ppm", "pgm", "pbm", "pnm",
                                    "exr", "hdr", "psd", "svg", "pdf"}};

// Why a file of this kind may not have this name: the last part of the path ends in another
// format's extension, any case ("" when it does not).
std::string NamedForAnotherFormat(const std::string& path, const OutputKind& kind)
{
  // When the path has no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole path
  // is the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // Only a dot in the last part counts: "dir.mp3/out" and "-" for standard output have no
  // extension and pass.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return std::string();
  // A name ending in '.' gives an empty extension, which matches no entry.
  std::string extension = name.substr(dot + 1);
  // Lowered so "Out.MP3" matches "mp3"; the message still quotes ".MP3" as typed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* other : kind.others)
    if (extension == other)
      return path + " is named for another " + kind.kind + " format (" + name.substr(dot) + "), but the tool writes " +
             kind.written + ": name the " + kind.what + " " + kind.extension;
  return std::string();
}

// Options that need the audio files of `editor`, and those that audio makes meaningless.
const char* const kAudioEditorOptions[] = {"--block", "--automate", "--automate-norm", "--tempo", "--play",
                                           "--offline", "--at", "--png-at", "--realtime"};

// Appended to both the general help and each command's help.
const char* const kExitCodes =
  "exit codes:\n"
  "  0  success\n"
  "  1  usage error: the command line names what is not there or says what cannot be read: an\n"
  "     unknown command, option or parameter, a missing or extra argument, a value that cannot\n"
  "     be read (a number, a normalised value, a text the parameter does not take, a unit it\n"
  "     does not show), a --menu answer that names no item of the menu it answers, an output\n"
  "     named for another audio format than WAV or a picture for another image format than PNG\n"
  "  2  load failure: the bundle is not there or not a bundle, cannot be loaded or registered,\n"
  "     or no instance can be made\n"
  "  3  failure: a file cannot be read or written (input files must be regular files, and\n"
  "     chunk and state files of at most 64 MiB; an audio file whose header, where the tool\n"
  "     checks it, declares more audio than the file holds is refused as cut short, and one\n"
  "     found cut short while it is read fails there), an audio file is not at the --rate\n"
  "     given or its channels fit no component, the plug-in refuses to set a value it read or\n"
  "     to take a chunk, a render leaves an output channel unwritten or produces non-finite\n"
  "     samples, or the editor cannot be made, a call on it fails or it keeps a host reference\n"
  "  4  chunks differ (state --compare)\n"
  "  5  a Metal device, the editor's or the tool's, reported validation messages (each printed as\n"
  "     \"metal validation: ...\"), in a run that otherwise succeeded\n";

// Linear search by exact name; null for an unknown one, which callers turn into an "unknown
// command" usage error.
const CommandSpec* FindCommand(const std::string& name)
{
  for (const CommandSpec& command : kCommands)
    if (name == command.name)
      return &command;
  return nullptr;
}

// Exact match only, so "--se" or "--SET" is unknown rather than a prefix of --set.
const OptionSpec* FindOption(const std::string& name)
{
  for (const OptionSpec& option : kOptions)
    if (name == option.name)
      return &option;
  return nullptr;
}

// Compares whole words: "--load" (listed for "state") belongs to "state", but not to "stat".
bool OptionBelongsTo(const OptionSpec& option, const std::string& command)
{
  std::istringstream words(option.commands);
  std::string word;
  while (words >> word)
    if (word == command)
      return true;
  return false;
}

// For render this gives "aaxhost render BUNDLE IN.wav OUT.wav [OPTIONS]"; describe, with an empty
// argument list, adds nothing between BUNDLE and [OPTIONS].
std::string Synopsis(const CommandSpec& command)
{
  std::string text = std::string("aaxhost ") + command.name + " BUNDLE";
  if (*command.arguments)
    text += std::string(" ") + command.arguments;
  return text + " [OPTIONS]";
}

// Splits at the first '=', so the value may itself hold '=': "Mix=a=b" sets Mix to "a=b". An empty
// name ("=5") is refused; an empty value is kept as it is.
bool ParseSetting(const std::string& text, bool normalized, Setting& out)
{
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    return false;
  out.parameter = text.substr(0, eq);
  out.value = text.substr(eq + 1);
  out.normalized = normalized;
  return true;
}

// "P:T=V,T=V": the parameter ends at the last ':' before the first '='.
bool ParseAutomation(const std::string& text, bool normalized, Automation& out)
{
  // Example "Drive:0=0,4=100": the first '=' is at 7 and the last ':' before it at 5. The
  // parameter is "Drive" and the points are 0 to "0" and 4 to "100". A name with colons,
  // "A:B:1=2", keeps "A:B".
  const size_t eq = text.find('=');
  if (eq == std::string::npos)
    return false;
  const size_t colon = text.rfind(':', eq);
  // No colon before the first '=', or one at the very start (an empty name), is refused.
  if (colon == std::string::npos || colon == 0)
    return false;
  out.parameter = text.substr(0, colon);
  out.normalized = normalized;
  const std::string rest = text.substr(colon + 1);
  size_t start = 0;
  // Runs once more after the last comma, so a trailing comma or ",," yields an empty point. That
  // point has no '=' and fails the whole lane.
  while (start <= rest.size())
  {
    size_t comma = rest.find(',', start);
    if (comma == std::string::npos)
      comma = rest.size();
    const std::string point = rest.substr(start, comma - start);
    const size_t pointEq = point.find('=');
    AutomationPoint p;
    // Times must parse as finite seconds from 0; the value text after '=' is not checked here.
    if (pointEq == std::string::npos || !ParseDouble(point.substr(0, pointEq), p.time) || p.time < 0.0)
      return false;
    p.value = point.substr(pointEq + 1);
    out.points.push_back(p);
    start = comma + 1;
  }
  // Points typed out of order are sorted by time. The sort is stable, so two points at the same
  // time keep their typed order.
  std::stable_sort(out.points.begin(), out.points.end(),
                   [](const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
  return !out.points.empty();
}

// Appends to out, so each --block adds its sizes after those given before. "256,512" pushes 256
// and 512; "" or "256," fails on the empty piece. Each size must be 1 to 1 << 20 (1048576).
bool ParseBlocks(const std::string& text, std::vector<int>& out)
{
  size_t start = 0;
  while (start <= text.size())
  {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos)
      comma = text.size();
    int block = 0;
    if (!ParseInt(text.substr(start, comma - start), block) || block <= 0 || block > 1 << 20)
      return false;
    out.push_back(block);
    start = comma + 1;
  }
  return true;
}

// Stores one option's value; false with the error when the value cannot be read.
bool StoreOption(const std::string& name, const std::string& value, Options& options, std::string& error)
{
  // Sets error and returns false, letting each branch end as "parse || bad(...)".
  const auto bad = [&](const char* what) {
    error = "bad " + name + " \"" + value + "\": " + what;
    return false;
  };
  // Branches test the name in turn, and the first match returns.
  if (name == "--config")
    return (ParseInt(value, options.config) && options.config >= 0) || bad("expected a component index from 0");
  // The range comes from kLowestRate and kHighestRate; the message repeats the same numbers.
  if (name == "--rate")
    return (ParseDouble(value, options.rate) && options.rate >= kLowestRate && options.rate <= kHighestRate) ||
           bad("expected a sample rate from 8000 to 384000 Hz");
  if (name == "--block")
    return ParseBlocks(value, options.blocks) || bad("expected block sizes from 1 to 1048576, separated by commas");
  // --set and --set-norm differ only in the normalized flag. Settings are appended in command-line
  // order, so a later one for the same parameter follows an earlier one.
  if (name == "--set" || name == "--set-norm")
  {
    Setting setting;
    if (!ParseSetting(value, name == "--set-norm", setting))
      return bad("expected PARAMETER=VALUE");
    options.settings.push_back(setting);
    return true;
  }
  if (name == "--automate" || name == "--automate-norm")
  {
    Automation automation;
    if (!ParseAutomation(value, name == "--automate-norm", automation))
      return bad("expected PARAMETER:SECONDS=VALUE,SECONDS=VALUE...");
    options.automations.push_back(automation);
    return true;
  }
  if (name == "--tempo")
    return (ParseDouble(value, options.tempo) && options.tempo > 0.0) || bad("expected a positive tempo");
  if (name == "--track-name")
  {
    options.trackName = value;
    options.hasTrackName = true;
    return true;
  }
  if (name == "--opens")
    return (ParseInt(value, options.opens) && options.opens >= 1 && options.opens <= 1000) ||
           bad("expected a count from 1 to 1000");
  // Editor input options are recognised by EditorInputKind and parsed by ParseEditorInput, whose
  // message becomes the error.
  EditorInput input;
  if (EditorInputKind(name, input.kind))
  {
    std::string what;
    if (!ParseEditorInput(value, input, what))
      return bad(what.c_str());
    // Each input takes the time of the latest --at given before it, so an --at must precede the
    // inputs it times.
    input.at = options.inputTime;
    options.inputs.push_back(input);
    return true;
  }
  if (name == "--screen-scale")
    return (ParseDouble(value, options.screenScale) && options.screenScale >= 1.0 && options.screenScale <= 4.0) ||
           bad("expected a scale from 1 to 4");
  // framesGiven is set before the value is checked; ParseCommandLine uses it to refuse --frames
  // when editor has audio.
  if (name == "--frames")
  {
    options.framesGiven = true;
    return (ParseInt(value, options.frames) && options.frames >= 0 && options.frames <= 10000) ||
           bad("expected a count from 0 to 10000");
  }
  if (name == "--at")
    return (ParseDouble(value, options.inputTime) && options.inputTime >= 0.0) ||
           bad("expected a time in seconds from 0");
  // Splits at the first ':': "1:loud.png" is time 1 and file loud.png. A missing or empty file
  // part, or a negative or unreadable time, is refused.
  if (name == "--png-at")
  {
    const size_t colon = value.find(':');
    double time = 0.0;
    if (colon == std::string::npos || colon + 1 >= value.size() || !ParseDouble(value.substr(0, colon), time) ||
        time < 0.0)
      return bad("expected SECONDS:FILE");
    // The picture is added before its name is checked; a refused name still returns false with
    // error set.
    options.pictures.emplace_back(time, value.substr(colon + 1));
    error = NamedForAnotherFormat(options.pictures.back().second, kPictureOutput);
    return error.empty();
  }
  // Only the last --png given is kept; its name is checked like a --png-at file.
  if (name == "--png")
  {
    options.pngFile = value;
    error = NamedForAnotherFormat(value, kPictureOutput);
    return error.empty();
  }
  if (name == "--highlight")
  {
    options.highlight = value;
    return true;
  }
  if (name == "--highlight-colour")
  {
    // Any integer ParseInt accepts is stored; no range is checked here.
    int colour = 0;
    if (!ParseInt(value, colour))
      return bad("expected a colour code");
    options.highlightColour = colour;
    return true;
  }
  if (name == "--chunk-id")
  {
    // Exactly four bytes; the characters themselves are not checked.
    if (value.size() != 4)
      return bad("expected four characters");
    options.chunkID = value;
    return true;
  }
  // The file options land here and store their text as given. Any other name reaching this point
  // is stored as compareFile.
  std::string* file = name == "--state" ? &options.stateFile
                      : name == "--load" ? &options.loadFile
                      : name == "--save" ? &options.saveFile
                                         : &options.compareFile;
  *file = value;
  return true;
}
} // namespace

// Reads base-10 integers from -1000000000 to 1000000000. The whole text must be used, so "12x" and
// "" fail. out is unchanged on failure, and strtol skips leading whitespace, so " 5" reads as 5.
bool ParseInt(const std::string& text, int& out)
{
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < -1000000000L || value > 1000000000L)
    return false;
  out = static_cast<int>(value);
  return true;
}

// Unlike ParseInt, out is written before the checks. The whole text must be used, and the inf and
// nan that strtod reads are refused by isfinite.
bool ParseDouble(const std::string& text, double& out)
{
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(out);
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv)
{
  ParsedCommandLine parsed;
  // Both lambdas set the kind on parsed and return a copy of it, carrying whatever options were
  // stored so far.
  const auto usage = [&](std::string error) {
    parsed.kind = ParsedCommandLine::kUsage;
    parsed.error = std::move(error);
    return parsed;
  };
  const auto help = [&](std::string topic) {
    parsed.kind = ParsedCommandLine::kHelp;
    parsed.helpTopic = std::move(topic);
    return parsed;
  };
  // argv[1] is either --help or -h, the word help, or a command name.
  if (argc < 2)
    return usage("missing command");
  const std::string first = argv[1];
  // --help takes nothing after it; "aaxhost --help x" is a usage error naming "x".
  if (first == "--help" || first == "-h")
    return argc == 2 ? help("") : usage(std::string("extra argument \"") + argv[2] + "\" after " + first);
  // help takes at most one word, which must name a command; help alone gives the general text.
  if (first == "help")
  {
    if (argc == 2)
      return help("");
    if (argc > 3)
      return usage(std::string("extra argument \"") + argv[3] + "\": help takes one command");
    if (!FindCommand(argv[2]))
      return usage(std::string("unknown command \"") + argv[2] + "\"");
    return help(argv[2]);
  }
  const CommandSpec* command = FindCommand(first);
  if (!command)
    return usage("unknown command \"" + first + "\"");

  Options& options = parsed.options;
  options.command = command->name;
  std::vector<std::string> positional;
  std::string audioOption; // the first option given that only an editor with audio takes
  for (int i = 2; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // --help after a command answers with that command's help at once, even when an option after
    // it would fail.
    if (arg == "--help" || arg == "-h")
      return help(options.command);
    // Any word not starting with "--" is positional, including "-" for standard output.
    if (arg.rfind("--", 0) != 0)
    {
      positional.push_back(arg);
      continue;
    }
    const OptionSpec* option = FindOption(arg);
    if (!option)
      return usage("unknown option " + arg);
    // An option of another command is refused with the commands it belongs to, e.g. "--load is an
    // option of state, not of render".
    if (!OptionBelongsTo(*option, options.command))
      return usage(arg + " is an option of " + option->commands + ", not of " + options.command);
    // Remembers only the first such option, so an editor run without files can name it.
    if (options.command == "editor" && audioOption.empty() &&
        std::find(std::begin(kAudioEditorOptions), std::end(kAudioEditorOptions), arg) != std::end(kAudioEditorOptions))
      audioOption = arg;
    // Flags take no value; the ternary covers the three flags in kOptions.
    if (!option->value)
    {
      (arg == "--play" ? options.play : arg == "--offline" ? options.offline : options.realtime) = true;
      continue;
    }
    // The value is the next word, whatever it is: "--set --play" stores "--play" as the setting
    // text, which ParseSetting refuses for lack of '='.
    if (i + 1 >= argc)
      return usage(arg + " needs a value (" + option->value + ")");
    std::string error;
    if (!StoreOption(arg, argv[++i], options, error))
      return usage(error);
  }

  // The first positional word is the bundle, wherever it stands among the options.
  if (positional.empty())
    return usage(options.command + " needs a BUNDLE");
  options.bundle = positional.front();
  options.arguments.assign(positional.begin() + 1, positional.end());
  const int count = static_cast<int>(options.arguments.size());
  // Reports the first word past the limit: render with three files names the third, arguments[2].
  if (count > command->maxArguments)
    return usage("extra argument \"" + options.arguments[static_cast<size_t>(command->maxArguments)] + "\"");
  if (count < command->minArguments)
  {
    // Reads count + 1 argument names, so the last one read is the first missing. render with only
    // IN.wav reads IN.wav then OUT.wav and reports "missing OUT.wav".
    std::istringstream names(command->arguments);
    std::string name;
    for (int i = 0; i <= count; ++i)
      names >> name;
    return usage("missing " + name);
  }
  // OUT.wav of render and of the editor with audio.
  if (count == 2 && (options.command == "render" || options.command == "editor"))
  {
    // Only the output's name is checked; the input's extension is not.
    const std::string error = NamedForAnotherFormat(options.arguments[1], kAudioOutput);
    if (!error.empty())
      return usage(error);
  }
  // The cycle count is only checked here; it stays as text in arguments.
  if (options.command == "cycles" && count == 1)
  {
    int cycles = 0;
    if (!ParseInt(options.arguments[0], cycles) || cycles < 1)
      return usage("bad cycle count \"" + options.arguments[0] + "\": expected a number from 1");
  }
  // editor takes both files or none. One file is refused as a missing OUT.wav, since its table
  // entry allows up to two.
  if (options.command == "editor")
  {
    if (count == 1)
      return usage("missing OUT.wav");
    if (count == 2 && options.framesGiven)
      return usage("--frames is refused with audio: the frames follow the audio");
    // Without files, any option from kAudioEditorOptions is refused, naming the first one given.
    if (count == 0 && !audioOption.empty())
      return usage(audioOption + " needs audio: editor BUNDLE IN.wav OUT.wav");
    // Pictures are sorted by time; the sort is stable, so pictures at the same time keep their
    // typed order.
    std::stable_sort(options.pictures.begin(), options.pictures.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // 512 is the block size used when no --block was given.
  if (options.blocks.empty())
    options.blocks.push_back(512);
  parsed.kind = ParsedCommandLine::kRun;
  return parsed;
}

// Any topic that is not a command, including the empty one, yields the general help.
std::string HelpText(const std::string& topic)
{
  std::ostringstream text;
  const CommandSpec* command = FindCommand(topic);
  if (!command)
  {
    text << "usage: aaxhost COMMAND BUNDLE [ARGUMENTS] [OPTIONS]\n"
            "       aaxhost help [COMMAND]\n\n"
            "Loads an AAX plug-in bundle the way a host does and describes it, lists its parameters,\n"
            "renders audio files through it or works with its state chunks. Every trace and\n"
            "assertion the plug-in sends is reported at the end. The report goes to standard\n"
            "output, errors and warnings to standard error. An output file is written whole beside\n"
            "the file it replaces (for a symbolic link, beside the file it leads to, and the link\n"
            "stays) and only then put in its place: a write that fails, or that SIGINT, SIGTERM,\n"
            "SIGHUP, SIGQUIT or SIGPIPE stops, leaves the file it was to replace as it was and no\n"
            "other file (a SIGKILL can leave the temporary file .tmp.PID.N beside it); passing a\n"
            "file-size limit fails the write. Only standard output, devices, FIFOs and terminals are\n"
            "written in place, where a failure found at the end cannot be taken back: it exits 3\n"
            "with the reason. An output named \"-\", or any name of standard output (/dev/stdout, the\n"
            "file it is redirected to), is written to standard output, and everything the tool\n"
            "prints then goes to standard error.\n\n"
            "commands:\n";
    for (const CommandSpec& c : kCommands)
    {
      std::string head = std::string(c.name) + " BUNDLE" + (*c.arguments ? std::string(" ") + c.arguments : "");
      // Pads the head to 32 columns, or two spaces past it when longer: "render BUNDLE IN.wav
      // OUT.wav" (28 characters) gets four spaces.
      head.resize(std::max<size_t>(head.size() + 2, 32), ' ');
      text << "  " << head << c.summary << "\n";
    }
    text << "  help [COMMAND]                  this text, or a command's options and an example\n\nexamples:\n";
    for (const CommandSpec& c : kCommands)
      text << "  " << c.example << "\n";
    text << "\n" << kExitCodes;
    return text.str();
  }
  text << "usage: " << Synopsis(*command) << "\n\n" << command->details << "\n\n";
  // Makes the "options:" heading appear only when an option lists the command; describe, which
  // none lists, gets no heading.
  bool any = false;
  for (const OptionSpec& option : kOptions)
  {
    if (!OptionBelongsTo(option, command->name))
      continue;
    if (!any)
      text << "options:\n";
    any = true;
    std::string head = std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
    // The option column is 28 wide: "--automate P:T=TEXT,..." (23 characters) gets five spaces.
    head.resize(std::max<size_t>(head.size() + 2, 28), ' ');
    text << "  " << head << option.help << "\n";
  }
  if (any)
    text << "\n";
  text << "example:\n  " << command->example << "\n\n" << kExitCodes;
  return text.str();
}

// For a known command, gives its synopsis and points to its help; otherwise gives the general
// usage line and points to --help.
std::string UsageHint(const std::string& command)
{
  if (const CommandSpec* spec = FindCommand(command))
    return "usage: " + Synopsis(*spec) + "\nsee 'aaxhost help " + command + "'\n";
  return "usage: aaxhost COMMAND BUNDLE [ARGUMENTS] [OPTIONS]\nsee 'aaxhost --help'\n";
}
} // namespace aaxhost
