/*
 * Menu items and menus are linked in both directions. A menu retains its items and sets their
 * mMenu; an item retains its submenu and sets its mSupermenu. Each side clears the back link when
 * it lets go, so an item is in at most one menu. popUpMenuPositioningItem runs a nested
 * event-tracking loop and takes either a scripted path of indexes or the responder's pick. An
 * answer naming no item is recorded with its reason. Only an enabled leaf reachable from the
 * popped menu through enabled items sends its action.
 */
#include "standin/appkit/Internal.h"

#include <algorithm>
#include <string>

using standin::RuntimeClass;
using namespace standin::appkit::detail;

STANDIN_DEFINE_CLASS(NSMenuItem, NSObject)
STANDIN_DEFINE_CLASS(NSMenu, NSObject)

// -- NSMenuItem --

NSMenuItem::NSMenuItem(const NSString* title, const SEL& action, const NSString* keyEquivalent, RuntimeClass& cls)
  : NSObject(cls)
  , mTitle(new NSString(Text(title)))
  , mKeyEquivalent(new NSString(Text(keyEquivalent)))
  , mAction(action)
{
}

NSMenuItem::~NSMenuItem()
{
  // The submenu's back link is cleared before the release, so a submenu kept alive elsewhere is no
  // longer linked to a gone menu.
  mTitle->release();
  mKeyEquivalent->release();
  if (mSubmenu)
  {
    mSubmenu->mSupermenu = nullptr;
    mSubmenu->release();
  }
}

NSMenuItem* NSMenuItem::separatorItem()
{
  STANDIN_MAIN_THREAD_ONLY();
  auto* item = new NSMenuItem(nullptr, SEL(), nullptr);
  item->mSeparator = true;
  // A separator can never be chosen, because Choosable rejects disabled items.
  item->mEnabled = false;
  return Autoreleased(item);
}

void NSMenuItem::setTitle(const NSString* title) { STANDIN_MAIN_THREAD_ONLY(); SetText(mTitle, title); }

// Levels outside 0 to 15 are clamped.
void NSMenuItem::setIndentationLevel(NSInteger level) { STANDIN_MAIN_THREAD_ONLY(); mIndentation = std::clamp<NSInteger>(level, 0, 15); }

void NSMenuItem::setSubmenu(NSMenu* submenu)
{
  STANDIN_MAIN_THREAD_ONLY();
  if (submenu == mSubmenu)
    return;
  if (submenu)
  {
    // The new submenu is retained before the old one is released. Its supermenu is this item's
    // menu, which is null until the item is added; addItem then sets it.
    submenu->retain();
    submenu->mSupermenu = mMenu;
  }
  if (mSubmenu)
  {
    mSubmenu->mSupermenu = nullptr;
    mSubmenu->release();
  }
  mSubmenu = submenu;
}

// -- NSMenu --

NSMenu::NSMenu(const NSString* title, RuntimeClass& cls) : NSObject(cls), mTitle(new NSString(Text(title))) {}

NSMenu::~NSMenu()
{
  mTitle->release();
  for (NSMenuItem* item : mItems)
  {
    // Items are unlinked as well as released, so one that outlives this menu can be added to
    // another.
    item->mMenu = nullptr;
    item->release();
  }
}

void NSMenu::addItem(NSMenuItem* item)
{
  STANDIN_MAIN_THREAD_ONLY();
  // An item already in a menu is refused, even if that menu is this one, so an item appears only
  // once.
  if (!item || item->mMenu)
  {
    standin::PlatformFault("-[NSMenu addItem:] with a null item or an item of another menu");
    return;
  }
  mItems.push_back(Retained(item));
  item->mMenu = this;
  if (item->mSubmenu)
    item->mSubmenu->mSupermenu = this;
}

NSMenuItem* NSMenu::addItemWithTitle(const NSString* title, const SEL& action, const NSString* keyEquivalent)
{
  STANDIN_MAIN_THREAD_ONLY();
  auto* item = new NSMenuItem(title, action, keyEquivalent);
  addItem(item);
  // The menu's retain now holds the only reference, so the returned item stays valid only while it
  // remains in this menu.
  item->release();
  return item;
}

void NSMenu::removeItem(NSMenuItem* item)
{
  STANDIN_MAIN_THREAD_ONLY();
  auto it = std::find(mItems.begin(), mItems.end(), item);
  if (it == mItems.end())
    return;
  // An item not in this menu is ignored. The pointer is compared before anything is released.
  mItems.erase(it);
  item->mMenu = nullptr;
  item->release();
}

void NSMenu::setSubmenuForItem(NSMenu* submenu, NSMenuItem* item)
{
  STANDIN_MAIN_THREAD_ONLY();
  if (item)
    item->setSubmenu(submenu);
}

NSMenuItem* NSMenu::itemAtIndex(NSInteger index) const
{
  STANDIN_MAIN_THREAD_ONLY();
  return index >= 0 && index < numberOfItems() ? mItems[static_cast<size_t>(index)] : nullptr;
}

NSInteger NSMenu::indexOfItem(const NSMenuItem* item) const
{
  STANDIN_MAIN_THREAD_ONLY();
  auto it = std::find(mItems.begin(), mItems.end(), item);
  return it == mItems.end() ? -1 : static_cast<NSInteger>(it - mItems.begin());
}

namespace {

// Why a path of indexes names no item of the menu: the first menu on the way that has too few
// items, or the first item on it that has no submenu.
std::string NoItemAt(const NSMenu* menu, const std::vector<int>& path)
{
  std::string answer, reason;
  // The answer is written as comma-separated indexes, for example "0,5".
  for (size_t i = 0; i < path.size(); ++i)
    answer += (i ? "," : "") + std::to_string(path[i]);
  std::string at;
  for (const int index : path)
  {
    const NSMenuItem* item = menu ? menu->itemAtIndex(index) : nullptr;
    // For example, for path 0,5: if item 0 has no submenu, the second step reports "item 0 had no
    // submenu"; if its submenu has 3 items, it reports "the submenu at item 0 had 3 items".
    if (!menu)
      reason = "item " + at + " had no submenu";
    else if (!item)
      reason = (at.empty() ? "the menu" : "the submenu at item " + at) + " had " +
               std::to_string(menu->numberOfItems()) + " items";
    if (!reason.empty())
      break;
    at += (at.empty() ? "" : ",") + std::to_string(index);
    menu = item->submenu();
  }
  return "the menu answer " + answer + " names no item: " + reason;
}

// Whether the user can choose the item in a menu popped up from root: it is in root's tree,
// every item leading to it is enabled, and it is itself an enabled leaf.
bool Choosable(const NSMenu* root, const NSMenuItem* item)
{
  if (!item || item->isSeparatorItem() || !item->isEnabled() || item->hasSubmenu())
    return false;
  for (const NSMenu* menu = item->menu(); menu; menu = menu->supermenu())
  {
    if (menu == root)
      return true;
    const NSMenu* parent = menu->supermenu();
    if (!parent)
      return false;
    const auto& items = parent->Items();
    // The parent's item holding this submenu must itself be enabled.
    auto it = std::find_if(items.begin(), items.end(), [&](const NSMenuItem* i) { return i->submenu() == menu; });
    if (it == items.end() || !(*it)->isEnabled())
      return false;
  }
  return false;
}

} // namespace

bool NSMenu::popUpMenuPositioningItem(NSMenuItem* item, NSPoint location, NSView* view)
{
  STANDIN_MAIN_THREAD_ONLY();
  State& state = TheState();
  ++state.menus;
  // The menu is kept alive through the nested loop and the action, either of which could release
  // it.
  retain();
  ForgetMouseButtons();
  // The menu tracks the mouse in a loop of its own until the user answers.
  NSMenuItem* chosen = nullptr;
  std::vector<int> path;
  if (AwaitAnswer(state.menuAnswers, standin::kEventTrackingRunLoopMode, path))
  {
    chosen = standin::appkit::ItemAtPath(this, path);
    // An empty path means no choice, and it is not recorded as naming no item.
    if (!chosen && !path.empty())
      state.menuAnswersNamingNoItem.push_back(NoItemAt(this, path));
  }
  else if (state.menuResponder)
  {
    // The responder is copied first, so a responder that replaces state.menuResponder does not
    // destroy itself mid-call.
    const standin::appkit::MenuResponder responder = state.menuResponder;
    chosen = responder(standin::appkit::MenuRequest{this, item, location, view});
  }
  const bool picked = Choosable(this, chosen);
  if (picked)
  {
    // The chosen item is retained so the action cannot free it while it is still the sender.
    chosen->retain();
    NSApplication::sharedApplication()->sendAction(chosen->action(), chosen->target(), chosen);
    chosen->release();
  }
  release();
  return picked;
}

namespace standin::appkit {

// Each index steps one level down. An empty path, an index out of range or a step past a leaf
// gives null.
NSMenuItem* ItemAtPath(NSMenu* menu, const std::vector<int>& path)
{
  NSMenuItem* item = nullptr;
  for (int index : path)
  {
    if (!menu)
      return nullptr;
    item = menu->itemAtIndex(index);
    if (!item)
      return nullptr;
    menu = item->submenu();
  }
  return item;
}

} // namespace standin::appkit
