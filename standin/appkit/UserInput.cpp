/*
 * Drives one process-wide simulated machine, held in a single State object. Setters change the
 * screen, system version, appearance and cursor folder, and notify only the windows or views whose
 * derived value actually changed. The user-input helpers fill NSEvent fields, move the recorded
 * mouse location to the event's point in screen coordinates, stamp a rising timestamp and pass the
 * event to the shared application's sendEvent. Drops, tool tips and colour picks call the target
 * views or panel directly instead. The menu, alert and panel functions only store answers,
 * responders and delays in the State, and Reset rebuilds it while keeping the windows.
 */
#include "standin/appkit/Internal.h"
#include "standin/foundation/Unicode.h"

#include <map>
#include <utility>

using namespace standin::appkit::detail;

namespace standin::appkit::detail {

const char* const kDefaultCursorFolder =
  "/System/Library/Frameworks/ApplicationServices.framework/Versions/A/Frameworks/HIServices.framework/Versions/A/Resources/cursors/";

// Allocated on the first call and not freed here, so the returned reference stays valid for the
// rest of the process, including for callers that run during static destruction.
State& TheState()
{
  static State* sState = new State;
  return *sState;
}

// Cancels mouse tracking in every registered window, so no window keeps believing a button is
// still held.
void ForgetMouseButtons()
{
  for (NSWindow* window : TheState().windows)
    window->CancelMouseTracking();
}

void ApplySystemVersion()
{
  // The application-kit version number of each release.
  static const std::map<std::pair<int, int>, double> kVersions = {
    {{10, 6}, 1038}, {{10, 7}, 1138}, {{10, 8}, 1187}, {{10, 9}, 1265}, {{10, 10}, 1343}, {{10, 11}, 1404},
    {{10, 12}, 1504}, {{10, 13}, 1561}, {{10, 14}, 1671}, {{10, 15}, 1894}, {{11, 0}, 2022}, {{12, 0}, 2113},
    {{13, 0}, 2299}};
  const State& state = TheState();
  // upper_bound returns the first release newer than the set version, and its predecessor is the
  // newest release not after it. For example, 10.15 gives 1894, 10.16 (no entry) also gives 1894,
  // and 14.0 gives 2299.
  auto it = kVersions.upper_bound({state.versionMajor, state.versionMinor});
  // A version older than every entry makes upper_bound return begin(), where std::prev would be
  // invalid, so the number falls back to 1000.
  NSAppKitVersionNumber = it == kVersions.begin() ? 1000 : std::prev(it)->second;
}

NSString* Str(const std::string& text) { return Autoreleased(new NSString(text)); }

NSArray* StringArray(const std::vector<std::string>& texts)
{
  std::vector<const NSObject*> strings;
  for (const std::string& text : texts)
    strings.push_back(Str(text));
  return Autoreleased(new NSArray(strings));
}

// A null string reads as empty instead of being dereferenced.
std::string Text(const NSString* string) { return string ? string->Text() : std::string(); }

void SetText(NSString*& field, const NSString* text)
{
  // The copy is made before the old value is released, so passing the field's own string as text
  // still works: it is read before it goes away.
  NSString* copy = new NSString(Text(text));
  field->release();
  field = copy;
}

} // namespace standin::appkit::detail

namespace standin::appkit {

namespace {

// Every view of every window with its effective appearance.
std::vector<std::pair<NSView*, NSAppearance*>> Appearances()
{
  std::vector<std::pair<NSView*, NSAppearance*>> views;
  // Held in a std::function so the lambda can call itself; visits each view before its subviews.
  std::function<void(NSView*)> visit = [&](NSView* view) {
    views.emplace_back(view, view->effectiveAppearance());
    for (NSView* subview : view->Subviews())
      visit(subview);
  };
  // Windows without a content view contribute nothing.
  for (NSWindow* window : TheState().windows)
    if (window->contentView())
      visit(window->contentView());
  return views;
}

double NextTimestamp()
{
  // Shared by every event kind and every window, and untouched by Reset, so timestamps keep rising
  // across resets: 0.001, 0.002, 0.003, …
  static double sTime = 0;
  return sTime += 0.001;
}

void Deliver(const NSEvent::Fields& fields)
{
  NSEvent* event = new NSEvent(fields);
  NSApplication::sharedApplication()->sendEvent(event);
  // The event is released as soon as sendEvent returns, so any handler that keeps it must retain
  // it.
  event->release();
}

} // namespace

void Reset()
{
  State& state = TheState();
  // Ended before the State is replaced, because the fresh State would drop the session pointer
  // without releasing it.
  EndDraggingSession();
  NSPasteboard::generalPasteboard()->clearContents();
  NSPasteboard::pasteboardWithName(NSPasteboardNameDrag)->clearContents();
  if (NSColorPanel::sharedColorPanelExists())
  {
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    panel->close();
    panel->setTarget(nullptr);
    panel->setAction(SEL());
  }
  NSApplication::sharedApplication()->setAppearance(nullptr);
  // Windows created before the reset still exist. Their list, the numbering counter and the key
  // window are carried over so new windows never reuse a number.
  const std::vector<NSWindow*> windows = state.windows;
  const NSInteger nextWindow = state.nextWindowNumber;
  NSWindow* keyWindow = state.keyWindow;
  state = State();
  state.windows = windows;
  state.nextWindowNumber = nextWindow;
  state.keyWindow = keyWindow;
  // A default-constructed State carries the default version, so the exported version number is
  // recomputed to match it.
  ApplySystemVersion();
}

void SetMainScreen(NSRect frame, CGFloat backingScale)
{
  State& state = TheState();
  // Scales are captured before the change and compared after it. A window whose scale does not
  // follow the screen reports the same value and is not notified.
  std::vector<std::pair<NSWindow*, CGFloat>> before;
  for (NSWindow* window : state.windows)
    before.emplace_back(window, window->backingScaleFactor());
  state.screenFrame = frame;
  state.screenScale = backingScale;
  for (const auto& entry : before)
    if (entry.first->backingScaleFactor() != entry.second)
      entry.first->NotifyBackingPropertiesChanged();
}

void SetSystemVersion(int major, int minor)
{
  TheState().versionMajor = major;
  TheState().versionMinor = minor;
  ApplySystemVersion();
}

bool IsSystemVersionAtLeast(int major, int minor)
{
  const State& state = TheState();
  // Pairs compare lexicographically: (10, 15) against (11, 0) is false because 10 < 11, while (12,
  // 0) against (11, 5) is true.
  return std::make_pair(state.versionMajor, state.versionMinor) >= std::make_pair(major, minor);
}

void SetSystemAppearanceDark(bool dark)
{
  // Same before-and-after pattern as SetMainScreen. Appearances are compared by pointer, so only
  // views whose effective appearance object changed are told.
  const auto before = Appearances();
  TheState().dark = dark;
  for (const auto& entry : before)
    if (entry.first->effectiveAppearance() != entry.second)
      entry.first->viewDidChangeEffectiveAppearance();
}

void SetPrivateCursorsAvailable(bool available) { TheState().privateCursors = available; }
bool PrivateCursorsAvailable() { return TheState().privateCursors; }

void SetSystemCursorFolder(const std::string& folder)
{
  std::string path = folder.empty() ? std::string(kDefaultCursorFolder) : folder;
  // path is never empty here because the default is used for an empty folder, so back() is valid.
  // For example, "/tmp/cursors" becomes "/tmp/cursors/".
  if (path.back() != '/')
    path.push_back('/');
  TheState().cursorFolder = path;
}

std::string SystemCursorFolder() { return TheState().cursorFolder; }

CursorState Cursor() { return TheState().cursor; }

const std::vector<WorkspaceRequest>& WorkspaceRequests() { return TheState().workspace; }

NSDraggingSession* CurrentDraggingSession() { return TheState().dragSession; }

void EndDraggingSession()
{
  // The state is cleared before the release, so anything the release runs finds no current
  // session.
  if (NSDraggingSession* session = std::exchange(TheState().dragSession, nullptr))
    session->release();
}

// With no view, the point is taken as already being in window coordinates.
NSPoint InWindow(const NSView* view, NSPoint point) { return view ? view->convertPointToView(point, nullptr) : point; }

void PostMouse(NSWindow* window, NSEventType type, NSPoint point, const MouseOptions& options)
{
  if (!window)
    return;
  // Drains whatever is autoreleased while the event is handled, before this call returns.
  NSAutoreleasePool pool;
  State& state = TheState();
  const NSPoint before = state.mouseLocation;
  // Recorded before delivery, so handlers that ask for the mouse location already see the new one.
  state.mouseLocation = window->convertPointToScreen(point);
  NSEvent::Fields fields;
  fields.type = type;
  fields.location = point;
  fields.modifierFlags = options.flags;
  fields.subtype = options.tablet ? NSEventSubtypeTabletPoint : NSEventSubtypeMouseEvent;
  fields.windowNumber = window->windowNumber();
  fields.timestamp = NextTimestamp();
  // Mouse-moved events keep the click count that NSEvent::Fields starts with.
  if (type != NSEventTypeMouseMoved)
    fields.clickCount = options.clickCount;
  if (type == NSEventTypeMouseMoved || type == NSEventTypeLeftMouseDragged || type == NSEventTypeRightMouseDragged)
  {
    // Mouse deltas count y downwards.
    fields.deltaX = state.mouseLocation.x - before.x;
    // For example, a screen y of 100 before and 90 after (the mouse moved down) gives deltaY = 10,
    // and an x going from 50 to 60 gives deltaX = 10.
    fields.deltaY = before.y - state.mouseLocation.y;
  }
  Deliver(fields);
}

void Click(NSWindow* window, NSPoint point, const MouseOptions& options)
{
  PostMouse(window, NSEventTypeLeftMouseDown, point, options);
  PostMouse(window, NSEventTypeLeftMouseUp, point, options);
}

void RightClick(NSWindow* window, NSPoint point, const MouseOptions& options)
{
  PostMouse(window, NSEventTypeRightMouseDown, point, options);
  PostMouse(window, NSEventTypeRightMouseUp, point, options);
}

void Drag(NSWindow* window, NSPoint from, NSPoint to, int steps, const MouseOptions& options)
{
  PostMouse(window, NSEventTypeLeftMouseDown, from, options);
  for (int i = 1; i <= steps; ++i)
  {
    // With steps = 4, from (0, 0) and to (40, 20), the drags land at (10, 5), (20, 10), (30, 15)
    // and (40, 20). With steps ≤ 0 the loop never divides, and only down and up are sent.
    const double t = static_cast<double>(i) / steps;
    PostMouse(window, NSEventTypeLeftMouseDragged, NSMakePoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t),
              options);
  }
  PostMouse(window, NSEventTypeLeftMouseUp, to, options);
}

void MoveMouse(NSWindow* window, NSPoint point, NSEventModifierFlags flags)
{
  MouseOptions options;
  options.flags = flags;
  PostMouse(window, NSEventTypeMouseMoved, point, options);
}

void Scroll(NSWindow* window, NSPoint point, CGFloat deltaY, CGFloat deltaX, NSEventModifierFlags flags)
{
  if (!window)
    return;
  NSAutoreleasePool pool;
  // The location moves, but the scroll deltas come only from the caller, unlike PostMouse's
  // derived deltas.
  TheState().mouseLocation = window->convertPointToScreen(point);
  NSEvent::Fields fields;
  fields.type = NSEventTypeScrollWheel;
  fields.location = point;
  fields.modifierFlags = flags;
  fields.deltaX = deltaX;
  fields.deltaY = deltaY;
  fields.windowNumber = window->windowNumber();
  fields.timestamp = NextTimestamp();
  Deliver(fields);
}

void PostKey(NSWindow* window, NSEventType type, unsigned short keyCode, const std::string& characters, NSEventModifierFlags flags,
             const std::string* charactersIgnoringModifiers)
{
  if (!window)
    return;
  NSAutoreleasePool pool;
  NSEvent::Fields fields;
  fields.type = type;
  // Key events carry the window's current mouse position, not a point from the caller.
  fields.location = window->MouseInWindow();
  fields.modifierFlags = flags;
  fields.keyCode = keyCode;
  fields.characters = characters;
  fields.charactersIgnoringModifiers = charactersIgnoringModifiers ? *charactersIgnoringModifiers : characters;
  fields.windowNumber = window->windowNumber();
  fields.timestamp = NextTimestamp();
  Deliver(fields);
}

void PressKey(NSWindow* window, unsigned short keyCode, const std::string& characters, NSEventModifierFlags flags)
{
  PostKey(window, NSEventTypeKeyDown, keyCode, characters, flags);
  PostKey(window, NSEventTypeKeyUp, keyCode, characters, flags);
}

void TypeText(NSWindow* window, const std::string& utf8)
{
  // The keys of the US keyboard: unshifted and shifted characters.
  static const struct
  {
    char plain, shifted;
    unsigned short code;
  } kKeys[] = {{'a', 'A', 0},   {'s', 'S', 1},   {'d', 'D', 2},   {'f', 'F', 3},   {'h', 'H', 4},   {'g', 'G', 5},
               {'z', 'Z', 6},   {'x', 'X', 7},   {'c', 'C', 8},   {'v', 'V', 9},   {'b', 'B', 11},  {'q', 'Q', 12},
               {'w', 'W', 13},  {'e', 'E', 14},  {'r', 'R', 15},  {'y', 'Y', 16},  {'t', 'T', 17},  {'1', '!', 18},
               {'2', '@', 19},  {'3', '#', 20},  {'4', '$', 21},  {'6', '^', 22},  {'5', '%', 23},  {'=', '+', 24},
               {'9', '(', 25},  {'7', '&', 26},  {'-', '_', 27},  {'8', '*', 28},  {'0', ')', 29},  {']', '}', 30},
               {'o', 'O', 31},  {'u', 'U', 32},  {'[', '{', 33},  {'i', 'I', 34},  {'p', 'P', 35},  {'l', 'L', 37},
               {'j', 'J', 38},  {'\'', '"', 39}, {'k', 'K', 40},  {';', ':', 41},  {'\\', '|', 42}, {',', '<', 43},
               {'/', '?', 44},  {'n', 'N', 45},  {'m', 'M', 46},  {'.', '>', 47},  {' ', ' ', 49},  {'`', '~', 50}};
  const std::u16string units = standin::Utf8ToUtf16(utf8);
  for (size_t i = 0; i < units.size(); ++i)
  {
    const char16_t c = units[i];
    // Each UTF-16 unit is handled on its own, so "\r\n" presses Return twice.
    if (c == '\r' || c == '\n')
    {
      PressKey(window, kKeyReturn, "\r");
      continue;
    }
    if (c == '\t')
    {
      PressKey(window, kKeyTab, "\t");
      continue;
    }
    if (c == '\b')
    {
      // The Delete key delivers the character 0x7f, not the backspace that was typed.
      PressKey(window, kKeyDelete, "\x7f");
      continue;
    }
    unsigned short code = 0xFF;
    NSEventModifierFlags flags = 0;
    for (const auto& key : kKeys)
      if (c == static_cast<char16_t>(key.plain) || c == static_cast<char16_t>(key.shifted))
      {
        code = key.code;
        // Shift is set only for a shifted character that differs from its plain one. For example,
        // 'A' gives code 0 with shift, while ' ' matches both and gets none.
        flags = (c == static_cast<char16_t>(key.shifted) && key.shifted != key.plain) ? NSEventModifierFlagShift : 0;
        break;
      }
    std::u16string character(1, c);
    // A high surrogate takes the following unit, so a character outside the BMP becomes one key
    // event. A high surrogate at the end of the text is sent alone.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size())
      character.push_back(units[++i]);
    PressKey(window, code, standin::Utf16ToUtf8(character), flags);
  }
}

bool DropFiles(NSWindow* window, NSPoint point, const std::vector<std::string>& paths)
{
  if (!window || !window->contentView())
    return false;
  NSAutoreleasePool pool;
  TheState().mouseLocation = window->convertPointToScreen(point);
  NSView* target = window->contentView()->hitTest(point);
  // Starts at the innermost view under the point and climbs to the first one registered for file
  // names.
  while (target && !target->IsRegisteredForDraggedType(NSFilenamesPboardType->Text()))
    target = target->superview();
  if (!target)
    return false;
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
  pasteboard->clearContents();
  pasteboard->setPropertyList(StringArray(paths), NSFilenamesPboardType);
  NSDraggingInfo* info = new NSDraggingInfo(pasteboard, point, NSDragOperationEvery);
  // Keeps the target alive while its drag methods run, even if they remove it from its window.
  target->retain();
  bool performed = false;
  if (target->draggingEntered(info) != NSDragOperationNone)
    performed = target->performDragOperation(info);
  else
    target->draggingExited(info);
  target->release();
  info->release();
  // The drag pasteboard is emptied afterwards, so later readers never see these paths.
  pasteboard->clearContents();
  return performed;
}

std::string ToolTipAt(NSWindow* window, NSPoint point)
{
  if (!window || !window->contentView())
    return std::string();
  NSAutoreleasePool pool;
  // Innermost view first, so a tip of a subview takes precedence over one of its superviews.
  for (NSView* view = window->contentView()->hitTest(point); view; view = view->superview())
  {
    const NSPoint local = view->convertPointFromView(point, nullptr);
    const auto& tips = view->ToolTips();
    // Scanned newest first, so the rectangle added last wins where rectangles overlap. A hit with
    // no owner yields "" and ends the search.
    for (auto it = tips.rbegin(); it != tips.rend(); ++it)
      if (NSMouseInRect(local, it->rect, view->isFlipped()))
        return it->owner ? Text(it->owner->stringForToolTip(view, it->tag, local, it->userData)) : std::string();
  }
  return std::string();
}

bool PickColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
  // A closed or never-created panel leaves its colour untouched.
  if (!NSColorPanel::sharedColorPanelExists() || !NSColorPanel::sharedColorPanel()->isVisible())
    return false;
  NSAutoreleasePool pool;
  NSColorPanel* panel = NSColorPanel::sharedColorPanel();
  panel->setColor(NSColor::colorWithDeviceRed(red, green, blue, alpha));
  NSApplication::sharedApplication()->sendAction(panel->action(), panel->target(), panel);
  return true;
}

void SetMenuResponder(MenuResponder responder) { TheState().menuResponder = std::move(responder); }
void SetAnswerDelay(const RunLoopDelay& delay) { TheState().answerDelay = delay; }
void SetCompletionDelay(const RunLoopDelay& delay) { TheState().completionDelay = delay; }

// std::nullopt marks an answer with no delay of its own.
void AnswerNextMenu(const std::vector<int>& path) { TheState().menuAnswers.push_back({path, std::nullopt}); }
void AnswerNextMenu(const std::vector<int>& path, const RunLoopDelay& delay)
{
  TheState().menuAnswers.push_back({path, delay});
}
long MenuCount() { return TheState().menus; }
// The list is left empty, so a second call returns nothing until new misses occur.
std::vector<std::string> TakeMenuAnswersNamingNoItem() { return std::exchange(TheState().menuAnswersNamingNoItem, {}); }

void SetAlertResponder(AlertResponder responder) { TheState().alertResponder = std::move(responder); }
void AnswerNextAlert(int buttonIndex) { TheState().alertAnswers.push_back({buttonIndex, std::nullopt}); }
void AnswerNextAlert(int buttonIndex, const RunLoopDelay& delay) { TheState().alertAnswers.push_back({buttonIndex, delay}); }
long AlertCount() { return TheState().alerts; }

void SetPanelResponder(PanelResponder responder) { TheState().panelResponder = std::move(responder); }
void AnswerNextPanel(const std::string& path) { TheState().panelAnswers.push_back({path, std::nullopt}); }
void AnswerNextPanel(const std::string& path, const RunLoopDelay& delay)
{
  TheState().panelAnswers.push_back({path, delay});
}
long PanelCount() { return TheState().panels; }

} // namespace standin::appkit
