// The window's keyboard: the PC's buffer of fifteen keys, key events and their text as the PC's
// keys, SDL's scancodes as the PC's physical keys, and SDL's events as German and French layouts
// bring them (the X server of the tests has the US layout only).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/window/window_keys.h"
#include "platform/models/keys/key_buffer.h"
#include "platform/models/keys/key_events.h"
#include "platform/pc/keyboard.h"

namespace platform {
namespace {

using Codes = std::vector<int>;

// Takes codes until the buffer has none, so it leaves the buffer empty: a second drain gives only
// what was pushed in between.
Codes drain(KeyBuffer& buffer) {
  Codes codes;
  while (auto code = buffer.next_code()) codes.push_back(*code);
  return codes;
}

// The limit counts keys, not codes: fourteen characters and one function key fill the fifteen
// places with sixteen codes.
TEST(KeyBuffer, KeepsFifteenKeysAndLosesTheRest) {
  KeyBuffer buffer;
  for (int i = 0; i < 14; ++i) EXPECT_TRUE(buffer.push(PcKeyCodes::character('a' + i)));
  EXPECT_TRUE(buffer.push(PcKeyCodes::extended(0x3B))) << "a key of two codes takes one place";
  EXPECT_FALSE(buffer.push(PcKeyCodes::character('z'))) << "the sixteenth key is lost";
  Codes expected;
  for (int i = 0; i < 14; ++i) expected.push_back('a' + i);
  // The codes of an extended key come out as 0 and then its scan code, after the characters pushed
  // before it. The refused 'z' leaves no trace.
  expected.insert(expected.end(), {0, 0x3B});
  EXPECT_EQ(drain(buffer), expected);
  EXPECT_TRUE(buffer.empty());
}

TEST(KeyBuffer, TakingTheFirstCodeOfAKeyFreesItsPlace) {
  KeyBuffer buffer;
  // Fifteen keys of two codes each: the buffer is full with thirty codes.
  for (int i = 0; i < 15; ++i) buffer.push(PcKeyCodes::extended(0x48));
  EXPECT_EQ(buffer.next_code(), 0);
  // There is room for one key because the 0 just taken counted for its whole key, although its
  // scan code has yet to be read.
  EXPECT_TRUE(buffer.push(PcKeyCodes::character('q')));
  EXPECT_FALSE(buffer.empty());
  EXPECT_EQ(buffer.next_code(), 0x48) << "the scan code still comes next";
  // The buffer is full again at this point, with fourteen arrows and the q. Even so, a key without
  // codes is reported as taken, since nothing of it is lost.
  EXPECT_TRUE(buffer.push(PcKeyCodes{})) << "a key without codes takes nothing";
  // Fourteen arrows of two codes and the q of one: 29 codes.
  EXPECT_EQ(drain(buffer).size(), 14u * 2 + 1);
}

// One step of a case: a key going down, text typed, or the end of the events that came together.
// The defaults let each helper below fill in only what its kind uses.
struct Event {
  enum Kind { down, text, done } kind;
  PhysicalKey key = PhysicalKey::space;
  Modifiers modifiers{};
  std::string utf8{};
};
Event down(PhysicalKey key, Modifiers modifiers = {}) { return {Event::down, key, modifiers}; }
Event text(std::string utf8) { return {Event::text, PhysicalKey::space, {}, std::move(utf8)}; }
// Marks where a batch ends. A key still waiting for its text gets none after this.
Event done() { return {Event::done}; }

struct EventsCase {
  const char* name;
  std::vector<Event> events;
  Codes codes;
};

class WindowKeyEvents : public testing::TestWithParam<EventsCase> {};

// A key that types a character waits for its text. If text comes, the text decides the character;
// if another key or the end of the batch comes first, the PC's own character for that key is
// taken. The cases below fix both ways, and which keys do not wait.
TEST_P(WindowKeyEvents, AreThePcsKeys) {
  KeyEvents keys;
  for (const Event& e : GetParam().events) {
    switch (e.kind) {
      case Event::down: keys.key_down(e.key, e.modifiers); break;
      case Event::text: keys.text(e.utf8); break;
      case Event::done: keys.events_done(); break;
    }
  }
  // The whole list is compared, so an extra code fails a case just as a missing one does.
  EXPECT_EQ(drain(keys.buffer()), GetParam().codes);
}

// Designated initialisers name the one modifier that is held; the others keep their defaults.
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kShift{.shift = true};

// Text counts only for a key that waits for it. Alt with N gives 0, 0x31 and its "n" is dropped;
// the keypad's 7 comes once, not twice; Ctrl with C gives a single 3; text with no key before it
// gives nothing. Text the PC cannot show, such as the euro sign, also uses up its key, so no 'e'
// appears in its place. In "\xC3x" the stray first byte is passed over and the x is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowKeyEvents,
    testing::Values(
        EventsCase{"digit_and_its_text", {down(PhysicalKey::digit_3), text("3"), done()}, {'3'}},
        EventsCase{"the_layouts_character",  // the key of Y on a German board
                   {down(PhysicalKey::key_y), text("z"), done()},
                   {'z'}},
        EventsCase{
            "a_character_beyond_ascii", {down(PhysicalKey::quote), text("ä"), done()}, {0x84}},
        EventsCase{"no_text_the_pcs_character", {down(PhysicalKey::key_a, kShift), done()}, {'A'}},
        EventsCase{"the_next_key_settles_the_last",
                   {down(PhysicalKey::key_a), down(PhysicalKey::key_b), text("b"), done()},
                   {'a', 'b'}},
        EventsCase{"a_character_the_pc_lacks", {down(PhysicalKey::key_e), text("€"), done()}, {}},
        EventsCase{"broken_text_skipped", {down(PhysicalKey::key_e), text("\xC3x"), done()}, {'x'}},
        EventsCase{"text_of_alt_is_no_key",
                   {down(PhysicalKey::key_n, kAlt), text("n"), done()},
                   {0, 0x31}},
        EventsCase{"ctrl_c", {down(PhysicalKey::key_c, kCtrl), text("\x03"), done()}, {3}},
        EventsCase{"text_of_the_keypad_is_no_key",
                   {down(PhysicalKey::numpad_7, {.num_lock = true}), text("7"), done()},
                   {'7'}},
        EventsCase{"text_without_a_key", {text("q"), done()}, {}},
        EventsCase{"function_key", {down(PhysicalKey::f1), done()}, {0, 0x3B}},
        EventsCase{"arrow", {down(PhysicalKey::arrow_up), done()}, {0, 0x48}},
        EventsCase{"enter", {down(PhysicalKey::enter), text("\r"), done()}, {13}}),
    [](const testing::TestParamInfo<EventsCase>& info) { return info.param.name; });

TEST(WindowKeys, EveryKeyOfThePcHasItsScancode) {
  // A set, so that two scancodes leading to one key count once and cannot make up for a key that
  // none reaches.
  std::set<PhysicalKey> reached;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
    if (auto key = physical_key_of(static_cast<SDL_Scancode>(s))) reached.insert(*key);
  // The count shows that every key is reached, but not that each is reached from the right place:
  // two keys exchanged would pass. The pairs below are there for that.
  EXPECT_EQ(reached.size(), static_cast<std::size_t>(kPhysicalKeyCount));
  struct Known {
    SDL_Scancode scancode;
    PhysicalKey key;
  };
  // Naming the type in the first element is enough for the list's type to be deduced; the other
  // pairs are converted to it.
  for (Known k : {Known{SDL_SCANCODE_A, PhysicalKey::key_a},
                  {SDL_SCANCODE_Q, PhysicalKey::key_q},
                  {SDL_SCANCODE_Z, PhysicalKey::key_z},
                  {SDL_SCANCODE_1, PhysicalKey::digit_1},
                  {SDL_SCANCODE_0, PhysicalKey::digit_0},
                  {SDL_SCANCODE_F1, PhysicalKey::f1},
                  {SDL_SCANCODE_F12, PhysicalKey::f12},
                  {SDL_SCANCODE_UP, PhysicalKey::arrow_up},
                  {SDL_SCANCODE_KP_1, PhysicalKey::numpad_1},
                  {SDL_SCANCODE_KP_0, PhysicalKey::numpad_0},
                  {SDL_SCANCODE_RETURN, PhysicalKey::enter},
                  {SDL_SCANCODE_GRAVE, PhysicalKey::backquote}})
    EXPECT_EQ(physical_key_of(k.scancode), k.key) << SDL_GetScancodeName(k.scancode);
  // Shift reaches the PC's keys as a modifier, not as a key of its own, so its scancode gives
  // nothing.
  EXPECT_EQ(physical_key_of(SDL_SCANCODE_LSHIFT), std::nullopt);
  // The function keys known here end at F12.
  EXPECT_EQ(physical_key_of(SDL_SCANCODE_F13), std::nullopt);
}

TEST(WindowKeys, ModifiersEitherSideAndTheLocks) {
  // The sides are mixed on purpose: right Shift, left Ctrl and right Alt must each count as the
  // plain modifier.
  Modifiers m = modifiers_of(KMOD_RSHIFT | KMOD_LCTRL | KMOD_RALT | KMOD_CAPS | KMOD_NUM);
  EXPECT_TRUE(m.shift && m.ctrl && m.alt && m.caps_lock && m.num_lock);
  // SDL has a modifier of its own for AltGr. Were it taken for Alt, AltGr with Q on a German board
  // would give the codes of an Alt key instead of '@'.
  Modifiers alt_gr = modifiers_of(KMOD_MODE);
  EXPECT_FALSE(alt_gr.alt || alt_gr.ctrl || alt_gr.shift) << "AltGr types characters";
}

// SDL's events as a German or a French layout brings them: the key's place (its scancode), the
// layout's key (its keycode), the modifiers, and the text it typed, if any. Each case is a key
// pressed as a person would, its events taken together.
SDL_Event sdl_key(SDL_Scancode place, SDL_Keycode layout_key, Uint16 modifiers = KMOD_NONE) {
  // SDL_Event is a union whose `type` tells the reader which member holds the data, so `type` and
  // the member filled in must agree.
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = place;
  event.key.keysym.sym = layout_key;
  event.key.keysym.mod = modifiers;
  return event;
}

SDL_Event sdl_text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The text of an SDL event is an array of fixed size. snprintf keeps within it and ends it with
  // a zero; the few bytes of one character fit easily.
  std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
  return event;
}

struct LayoutCase {
  const char* name;
  std::vector<SDL_Event> events;
  Codes codes;
};

// Prints the case's name in place of the bytes of its SDL events.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WindowKeyLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(WindowKeyLayouts, TypeTheLayoutsCharactersAndThePcsKeysAtTheirPlaces) {
  KeyEvents keys;
  // The raw events go through the same translation into keys and text as a window's would, in
  // their given order, because a text belongs to the key before it.
  for (const SDL_Event& event : GetParam().events) take_key_event(event, keys);
  // Needed once after the last event: a key that brought no text would otherwise still be waiting
  // when the buffer is drained.
  keys.events_done();
  EXPECT_EQ(drain(keys.buffer()), GetParam().codes);
}

// Keycodes such as 0xE4 are the Unicode values of the layout's characters, here ä, while the
// expected codes are the PC's: ä is 0x84. Where a key types, its text decides; with Alt or Ctrl
// its place does. The German Z key lies at the PC's Y, so Alt gives 0, 0x15 and Ctrl gives 25, Y
// being the 25th letter. The leading 0 tells that 0x15 from the section sign, which is 0x15 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowKeyLayouts,
    testing::Values(
        // German: Y and Z change places, the umlauts and ß where the US board has punctuation,
        // AltGr for the third character of a key.
        LayoutCase{"german_z", {sdl_key(SDL_SCANCODE_Y, SDLK_z), sdl_text("z")}, {'z'}},
        LayoutCase{"german_y", {sdl_key(SDL_SCANCODE_Z, SDLK_y), sdl_text("y")}, {'y'}},
        LayoutCase{"german_digit", {sdl_key(SDL_SCANCODE_3, SDLK_3), sdl_text("3")}, {'3'}},
        LayoutCase{"german_shift_3_is_the_section_sign",
                   {sdl_key(SDL_SCANCODE_3, SDLK_3, KMOD_LSHIFT), sdl_text("§")},
                   {0x15}},
        LayoutCase{"german_umlauts_and_sharp_s",
                   {sdl_key(SDL_SCANCODE_APOSTROPHE, 0xE4), sdl_text("ä"),
                    sdl_key(SDL_SCANCODE_SEMICOLON, 0xF6), sdl_text("ö"),
                    sdl_key(SDL_SCANCODE_LEFTBRACKET, 0xFC), sdl_text("ü"),
                    sdl_key(SDL_SCANCODE_MINUS, 0xDF), sdl_text("ß")},
                   {0x84, 0x94, 0x81, 0xE1}},
        LayoutCase{"german_alt_gr_q_is_the_at_sign",
                   {sdl_key(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE), sdl_text("@")},
                   {'@'}},
        LayoutCase{"german_alt_gr_e_is_the_euro_the_pc_lacks",
                   {sdl_key(SDL_SCANCODE_E, SDLK_e, KMOD_MODE), sdl_text("€")},
                   {}},
        // The accent of a dead key comes with the letter after it, as the layout's text.
        LayoutCase{"german_dead_circumflex_then_e",
                   {sdl_key(SDL_SCANCODE_E, SDLK_e), sdl_text("ê")},
                   {0x88}},
        // With Alt or Ctrl a key is the PC's key at its place: the key marked Z is the PC's Y.
        LayoutCase{"german_alt_with_the_z_key",
                   {sdl_key(SDL_SCANCODE_Y, SDLK_z, KMOD_LALT), sdl_text("z")},
                   {0, 0x15}},
        LayoutCase{
            "german_ctrl_with_the_z_key", {sdl_key(SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL)}, {25}},
        LayoutCase{"german_function_key", {sdl_key(SDL_SCANCODE_F1, SDLK_F1)}, {0, 0x3B}},
        // French: A and Q, Z and W change places, M moves beside L, and the digit row types
        // its other characters unless Shift is held.
        LayoutCase{"french_a", {sdl_key(SDL_SCANCODE_Q, SDLK_a), sdl_text("a")}, {'a'}},
        LayoutCase{"french_q_z_w_m",
                   {sdl_key(SDL_SCANCODE_A, SDLK_q), sdl_text("q"), sdl_key(SDL_SCANCODE_W, SDLK_z),
                    sdl_text("z"), sdl_key(SDL_SCANCODE_Z, SDLK_w), sdl_text("w"),
                    sdl_key(SDL_SCANCODE_SEMICOLON, SDLK_m), sdl_text("m")},
                   {'q', 'z', 'w', 'm'}},
        LayoutCase{"french_digit_row_without_shift",
                   {sdl_key(SDL_SCANCODE_1, SDLK_AMPERSAND), sdl_text("&"),
                    sdl_key(SDL_SCANCODE_2, 0xE9), sdl_text("é"), sdl_key(SDL_SCANCODE_7, 0xE8),
                    sdl_text("è"), sdl_key(SDL_SCANCODE_9, 0xE7), sdl_text("ç"),
                    sdl_key(SDL_SCANCODE_0, 0xE0), sdl_text("à")},
                   {'&', 0x82, 0x8A, 0x87, 0x85}},
        LayoutCase{"french_digits_with_shift",
                   {sdl_key(SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_LSHIFT), sdl_text("1"),
                    sdl_key(SDL_SCANCODE_6, SDLK_MINUS, KMOD_RSHIFT), sdl_text("6")},
                   {'1', '6'}},
        LayoutCase{"french_keypad_digit",
                   {sdl_key(SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_NUM), sdl_text("3")},
                   {'3'}},
        LayoutCase{"french_square_key", {sdl_key(SDL_SCANCODE_GRAVE, 0xB2), sdl_text("²")}, {0xFD}},
        LayoutCase{"french_alt_gr_0_is_the_at_sign",
                   {sdl_key(SDL_SCANCODE_0, 0xE0, KMOD_MODE), sdl_text("@")},
                   {'@'}},
        LayoutCase{"french_alt_with_the_a_key",
                   {sdl_key(SDL_SCANCODE_Q, SDLK_a, KMOD_LALT), sdl_text("a")},
                   {0, 0x10}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// A window's key source: a batch of key events a read, then the end.
class EventsSource : public KeySource {
 public:
  // Each inner list is what one read delivers. Taken by value and moved, so the source owns its
  // events.
  explicit EventsSource(std::vector<std::vector<Event>> reads) : reads_(std::move(reads)) {}
  // Hands over one batch a call and ignores the time it is given, so the test never waits.
  Status read(Input input, int) override {
    // Checked before the batch is looked up. `next_` stays at the size from then on, so every
    // later read answers `end` again.
    if (next_ == reads_.size()) return Status::end;
    for (const Event& e : reads_[next_++]) {
      // Only keys and text are passed on; a `done` inside a batch would have no effect, as the end
      // of the read takes its place.
      if (e.kind == Event::down) input.key_events.key_down(e.key, e.modifiers);
      if (e.kind == Event::text) input.key_events.text(e.utf8);
    }
    // Settles the batch's last key before the read returns. Without it the lone Esc-like batches
    // and the flood would depend on a later read for their last character.
    input.key_events.events_done();
    return Status::keys;
  }

 private:
  std::vector<std::vector<Event>> reads_;
  // The index of the batch the next read delivers.
  std::size_t next_ = 0;
};

TEST(WindowKeys, TheKeyboardTakesTheWindowsKeysThroughThePcsBufferUndecoded) {
  // Codes a terminal's decoder would read otherwise: Esc, and the 0 of a function key; and a
  // batch of more keys than the PC's buffer holds.
  std::vector<Event> flood(KeyBuffer::kCapacity + 1, down(PhysicalKey::key_a));
  // The `{true}` sets the first modifier declared in Modifiers, and the 'A' expected below relies
  // on that one giving a capital. The flood has no text, so each of its keys is settled by the
  // next one and the last by the end of the read.
  Keyboard keyboard(std::make_unique<EventsSource>(std::vector<std::vector<Event>>{
      {down(PhysicalKey::escape)},
      {down(PhysicalKey::f1)},
      {down(PhysicalKey::bracket_left), text("["), down(PhysicalKey::key_a, {true})},
      flood}));
  Codes codes;
  // Takes one code a turn. The loop ends at the first result that is not a key, and that must be
  // the source's end.
  for (;;) {
    Keyboard::Result r = keyboard.wait();
    if (r.event != Keyboard::Event::key) {
      EXPECT_EQ(r.event, Keyboard::Event::end);
      break;
    }
    codes.push_back(r.code);
  }
  // The 0 and 0x3B of F1 arrive as two separate results. The '[' comes from its text and the 'A'
  // from the key alone.
  Codes expected{27, 0, 0x3B, '[', 'A'};
  // The flood is one key larger than the buffer, so one 'a' is lost. That a full buffer's worth
  // arrives also shows that the earlier keys had left it by then.
  expected.insert(expected.end(), KeyBuffer::kCapacity, 'a');
  EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace platform
