#include "standin/aaxhost/tool/editor/EditorScript.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "standin/appkit/UserInput.h"
#include "standin/foundation/Unicode.h"

namespace aaxhost
{
namespace
{
// One row per input option: its name, the kind it sets and the syntax quoted by parse errors; both
// lookups below scan it in order.
const struct
{
  const char* option;
  EditorInput::EKind kind;
  const char* syntax;
} kInputOptions[] = {
  {"--click", EditorInput::kClick, "[MODS+]X,Y"},
  {"--right-click", EditorInput::kRightClick, "[MODS+]X,Y"},
  {"--double-click", EditorInput::kDoubleClick, "[MODS+]X,Y"},
  {"--drag", EditorInput::kDrag, "[MODS+]X,Y:X2,Y2"},
  {"--move", EditorInput::kMove, "[MODS+]X,Y"},
  {"--wheel", EditorInput::kWheel, "[MODS+]X,Y:DELTA"},
  {"--key", EditorInput::kKey, "X,Y:[MODS+]KEY"},
  {"--type", EditorInput::kType, "X,Y:TEXT"},
  {"--menu", EditorInput::kMenu, "I[,I...] or -, then optionally @TURNS or @MSms"},
};

// A key accepted by name after a key step's colon, with the key code and character that replay
// presses for it.
struct NamedKey
{
  const char* name;
  unsigned short code;
  char16_t character;
};

// A KEY that matches a name here is pressed with that row's code and character; any other single
// character is pressed with code 0xFF and itself.
const NamedKey kNamedKeys[] = {
  {"Return", 36, u'\r'},        {"Tab", 48, u'\t'},           {"Space", 49, u' '},
  {"Delete", 51, 0x7F},         {"Escape", 53, 0x1B},         {"Enter", 76, 0x03},
  {"ForwardDelete", 117, 0xF728}, {"Home", 115, 0xF729},      {"End", 119, 0xF72B},
  {"PageUp", 116, 0xF72C},      {"PageDown", 121, 0xF72D},    {"Left", 123, 0xF702},
  {"Right", 124, 0xF703},       {"Down", 125, 0xF701},        {"Up", 126, 0xF700},
  {"F1", 122, 0xF704},          {"F2", 120, 0xF705},          {"F3", 99, 0xF706},
  {"F4", 118, 0xF707},          {"F5", 96, 0xF708},           {"F6", 97, 0xF709},
  {"F7", 98, 0xF70A},           {"F8", 100, 0xF70B},          {"F9", 101, 0xF70C},
  {"F10", 109, 0xF70D},         {"F11", 103, 0xF70E},         {"F12", 111, 0xF70F},
};

// The value syntax of an input option, for the parse errors.
const char* EditorInputSyntax(EditorInput::EKind kind)
{
  for (const auto& entry : kInputOptions)
    if (entry.kind == kind)
      return entry.syntax;
  return "";
}

// The whole text must be a number: "" and "12px" fail, while strtod's acceptance of leading spaces
// lets " 5" pass.
bool ParseNumber(const std::string& text, double& out)
{
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

// Splits at the first comma, so "3,4,5" fails because "4,5" is not a number.
bool ParsePoint(const std::string& text, double& x, double& y)
{
  const size_t comma = text.find(',');
  return comma != std::string::npos && ParseNumber(text.substr(0, comma), x) && ParseNumber(text.substr(comma + 1), y);
}

// Takes the modifier names before the last '+' off the text; false for an unknown name.
bool TakeModifiers(std::string& text, unsigned long& flags)
{
  size_t plus;
  // A lone "+" (or a text ending in "++") is the plus key itself.
  while ((plus = text.find('+')) != std::string::npos && plus + 1 < text.size())
  {
    const std::string name = text.substr(0, plus);
    if (name == "cmd")
      flags |= NSEventModifierFlagCommand;
    else if (name == "shift")
      flags |= NSEventModifierFlagShift;
    else if (name == "alt" || name == "opt")
      flags |= NSEventModifierFlagOption;
    else if (name == "ctrl")
      flags |= NSEventModifierFlagControl;
    else
      return false;
    // Drops the name and its '+' so the next find sees the following name.
    text.erase(0, plus + 1);
  }
  return true;
}

std::string Describe(const EditorInput& step)
{
  // Longer descriptions, such as a long typed text, are cut to fit this buffer.
  char text[160];
  switch (step.kind)
  {
    case EditorInput::kDrag:
      std::snprintf(text, sizeof(text), "drag %g,%g to %g,%g", step.x, step.y, step.x2, step.y2);
      break;
    case EditorInput::kWheel: std::snprintf(text, sizeof(text), "wheel %g at %g,%g", step.delta, step.x, step.y); break;
    case EditorInput::kKey: std::snprintf(text, sizeof(text), "key %s at %g,%g", step.text.c_str(), step.x, step.y); break;
    case EditorInput::kType:
      std::snprintf(text, sizeof(text), "type \"%s\" at %g,%g", step.text.c_str(), step.x, step.y);
      break;
    case EditorInput::kMenu:
    {
      std::string path;
      for (int index : step.path)
        path += (path.empty() ? "" : ",") + std::to_string(index);
      std::snprintf(text, sizeof(text), "the next menu answers %s", path.empty() ? "by dismissing" : path.c_str());
      // A "@0ms" wait parses to one turn with no time, so it is described as "after 1 turns of its
      // loop".
      if (step.delayed)
      {
        const size_t used = std::strlen(text);
        const double ms = std::chrono::duration<double, std::milli>(step.delay.time).count();
        if (ms > 0)
          std::snprintf(text + used, sizeof(text) - used, " after %g ms", ms);
        else
          std::snprintf(text + used, sizeof(text) - used, " after %d turns of its loop", step.delay.turns);
      }
      break;
    }
    default:
    {
      const char* what = step.kind == EditorInput::kClick         ? "click"
                         : step.kind == EditorInput::kRightClick  ? "right-click"
                         : step.kind == EditorInput::kDoubleClick ? "double-click"
                                                                  : "move";
      std::snprintf(text, sizeof(text), "%s %g,%g", what, step.x, step.y);
    }
  }
  // Modifiers are listed in this fixed order whatever order the option gave them, and opt is shown
  // as alt.
  std::string out = text;
  if (step.flags & NSEventModifierFlagCommand)
    out += " +cmd";
  if (step.flags & NSEventModifierFlagShift)
    out += " +shift";
  if (step.flags & NSEventModifierFlagOption)
    out += " +alt";
  if (step.flags & NSEventModifierFlagControl)
    out += " +ctrl";
  return out;
}
} // namespace

std::string DescribeEditorInput(const EditorInput& step) { return Describe(step); }

bool EditorInputKind(const std::string& option, EditorInput::EKind& kind)
{
  for (const auto& entry : kInputOptions)
    if (option == entry.option)
    {
      kind = entry.kind;
      return true;
    }
  return false;
}

bool ParseEditorInput(const std::string& value, EditorInput& step, std::string& error)
{
  // Returns false so that every "parse || bad()" below yields false with the error set.
  const auto bad = [&]() {
    error = std::string("expected ") + EditorInputSyntax(step.kind);
    return false;
  };
  if (step.kind == EditorInput::kMenu)
  {
    step.path.clear();
    step.delayed = false;
    // Without '@', substr up to npos keeps the whole value as the item list.
    const size_t at = value.find('@');
    const std::string items = value.substr(0, at);
    if (at != std::string::npos)
    {
      // Turns of the menu's loop, or milliseconds on the run loop's clock after one turn.
      std::string wait = value.substr(at + 1);
      // Needs a character before "ms": a bare "ms" stays as it is and fails as a number.
      const bool ms = wait.size() > 2 && wait.compare(wait.size() - 2, 2, "ms") == 0;
      if (ms)
        wait.resize(wait.size() - 2);
      double amount = 0;
      // Accepts 0 to 60000; turns must be whole, milliseconds may be fractional, so "@2.5ms" gives
      // one turn and 2,500,000 ns.
      if (!ParseNumber(wait, amount) || amount < 0 || amount > 60000 || (!ms && amount != int(amount)))
        return bad();
      step.delayed = true;
      step.delay = ms ? standin::RunLoopDelay{1, std::chrono::nanoseconds(static_cast<int64_t>(amount * 1e6))}
                      : standin::RunLoopDelay{int(amount), std::chrono::nanoseconds(0)};
    }
    // "-" leaves the path empty, which replay sends as a dismissal; "-@3" also sets the wait.
    if (items == "-")
      return true;
    // Example: "2,0" gives the path {2,0}; the last segment ends at the text's end. An empty list
    // or a trailing comma yields an empty segment, which fails as a number.
    for (size_t start = 0; start <= items.size();)
    {
      const size_t comma = std::min(items.find(',', start), items.size());
      double index = 0;
      if (!ParseNumber(items.substr(start, comma - start), index) || index < 0 || index > 10000 || index != int(index))
        return bad();
      step.path.push_back(int(index));
      start = comma + 1;
    }
    return true;
  }
  std::string text = value;
  // Key and type steps keep their text whole here: a key's modifiers follow the colon and typed
  // text may contain '+'.
  const bool textual = step.kind == EditorInput::kKey || step.kind == EditorInput::kType;
  if (!textual && !TakeModifiers(text, step.flags))
    return bad();
  const size_t colon = text.find(':');
  const bool hasSecond = step.kind == EditorInput::kDrag || step.kind == EditorInput::kWheel || textual;
  // A colon is required exactly for the kinds with a second part, so "5,5:3" fails for a click and
  // "5,5" fails for a drag.
  if (hasSecond != (colon != std::string::npos))
    return bad();
  if (!ParsePoint(text.substr(0, colon), step.x, step.y))
    return bad();
  if (!hasSecond)
    return true;
  std::string rest = text.substr(colon + 1);
  switch (step.kind)
  {
    case EditorInput::kDrag: return ParsePoint(rest, step.x2, step.y2) || bad();
    case EditorInput::kWheel: return ParseNumber(rest, step.delta) || bad();
    case EditorInput::kKey:
    {
      // "cmd+s" sets the command flag and leaves "s"; "+" alone stays the plus key; nothing left
      // after the modifiers fails.
      if (!TakeModifiers(rest, step.flags) || rest.empty())
        return bad();
      step.text = rest;
      // Exactly one UTF-16 code unit is taken as a character; a character needing two units must
      // match a key name, and none does.
      if (standin::Utf8ToUtf16(rest).size() == 1)
        return true;
      for (const NamedKey& key : kNamedKeys)
        if (rest == key.name)
          return true;
      error = "unknown key \"" + rest + "\"";
      return false;
    }
    // Typed text is everything after the first colon, further colons included, and must not be
    // empty.
    default: step.text = rest; return !rest.empty() || bad();
  }
}

bool MenuAnswersNamedTheirItems(std::string& error)
{
  const std::vector<std::string> unnamed = standin::appkit::TakeMenuAnswersNamingNoItem();
  if (unnamed.empty())
    return true;
  // Only the first answer that named no item is reported.
  error = unnamed.front();
  return false;
}

std::string ReplayEditorInput(NSView* editorView, float drawScale, const EditorInput& step)
{
  using namespace standin::appkit;
  // A menu answer is queued for whichever menu opens next, so it needs no editor window.
  if (step.kind == EditorInput::kMenu)
  {
    if (step.delayed)
      AnswerNextMenu(step.path, step.delay);
    else
      AnswerNextMenu(step.path);
    return Describe(step);
  }
  NSWindow* window = editorView ? editorView->window() : nullptr;
  if (!window)
    return "no editor view in a window: " + Describe(step) + " not delivered";
  // Editor coordinates times the draw scale give view points, which InWindow maps into the window:
  // at scale 2, 5,5 becomes the view's 10,10.
  const auto at = [&](double x, double y) { return InWindow(editorView, NSMakePoint(x * drawScale, y * drawScale)); };
  MouseOptions options;
  options.flags = step.flags;
  switch (step.kind)
  {
    case EditorInput::kClick: Click(window, at(step.x, step.y), options); break;
    case EditorInput::kRightClick: RightClick(window, at(step.x, step.y), options); break;
    // Two clicks at one point, the second carrying a click count of 2.
    case EditorInput::kDoubleClick:
      Click(window, at(step.x, step.y), options);
      options.clickCount = 2;
      Click(window, at(step.x, step.y), options);
      break;
    case EditorInput::kDrag: Drag(window, at(step.x, step.y), at(step.x2, step.y2), 8, options); break;
    case EditorInput::kMove: MoveMouse(window, at(step.x, step.y), step.flags); break;
    case EditorInput::kWheel: Scroll(window, at(step.x, step.y), step.delta, 0, step.flags); break;
    case EditorInput::kKey:
    {
      // Puts the pointer on the point with no modifiers held; the key's modifiers travel only with
      // the press.
      MoveMouse(window, at(step.x, step.y));
      // A single character is sent as typed with code 0xFF; a named key replaces both code and
      // characters with its row's.
      unsigned short code = 0xFF;
      std::string characters = step.text;
      for (const NamedKey& key : kNamedKeys)
        if (step.text == key.name)
        {
          code = key.code;
          characters.clear();
          standin::AppendUtf8(characters, key.character);
        }
      PressKey(window, code, characters, step.flags);
      break;
    }
    case EditorInput::kType:
      MoveMouse(window, at(step.x, step.y));
      TypeText(window, step.text);
      break;
    // Menu steps returned earlier; this case keeps every kind handled by the switch.
    case EditorInput::kMenu: break;
  }
  return Describe(step);
}
} // namespace aaxhost
