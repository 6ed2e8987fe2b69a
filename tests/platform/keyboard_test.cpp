// Key hits from window-system events: events are pushed into SDL's queue as a window
// would send them, then collected by poll_events (which present() calls every frame).
//
// Needs SDL's video subsystem, hence a display: run under xvfb-run. Without one, the
// tests skip.
#include "atlimage/platform/keyboard.h"

#include "atlimage/platform/graphics.h"

#include "tests/platform/display_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using display_test::video_available;

// Builds the event from zeroed memory, so fields not set here, such as the window and timestamp,
// are 0. A nonzero repeat marks the auto-repeat of a held key.
SDL_Event key_event(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    return e;
}
SDL_Event key_down(SDL_Keycode key, Uint8 repeat = 0) { return key_event(SDL_KEYDOWN, key, repeat); }
SDL_Event key_up(SDL_Keycode key) { return key_event(SDL_KEYUP, key); }
SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// Loops over copies because SDL_PushEvent takes a non-const pointer. It returns 1 only when the
// event was queued, 0 when a filter dropped it. A failed ASSERT leaves this function, not the test
// that called it.
void push(const std::vector<SDL_Event>& events) {
    for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Starts each test with no pending input, or skips it when there is no video; the skip returns
// from SetUp before anything is flushed.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!video_available()) GTEST_SKIP() << "no display: " << SDL_GetError();
        // Input can wait in two places: SDL's queue and the table of hits. Both are emptied, or
        // the next poll would turn an old event into a hit.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        gfx::flush_keys();
    }
};

// Events, then questions asked in order, each with the answer it must get.
struct HitCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    std::string name;
    std::vector<SDL_Event> events;
    // Order matters, because asking clears a hit: the same key listed twice, true then false,
    // checks just that.
    std::vector<std::pair<int, bool>> asks;
};
// GoogleTest finds this by its name and prints the case's name in place of the struct's raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class KeyHits : public Keyboard, public ::testing::WithParamInterface<HitCase> {};

// All of a case's events are queued before the single poll, so several presses of one key merge
// into one hit.
TEST_P(KeyHits, EventsBecomeHitsThatAskingClears) {
    const HitCase& c = GetParam();
    push(c.events);
    gfx::poll_events();
    for (const auto& [vk, expected] : c.asks) EXPECT_EQ(gfx::key_hit(vk), expected) << "key " << vk;
}

// In the capitals case, SDLK_d has the value of 'd', yet asking for 'd' after that press must give
// false: hits are stored under the vk code only. The last case asks for codes on both sides of the
// table, -1 and 256.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyHits,
    ::testing::Values(
        HitCase{"several_hits_count_once", {key_down(SDLK_f), key_down(SDLK_f), key_down(SDLK_f)},
                {{gfx::vk_f, true}, {gfx::vk_f, false}}},
        HitCase{"closing_the_window_is_escape", {quit()}, {{gfx::vk_escape, true}, {gfx::vk_escape, false}}},
        HitCase{"escape_key_is_escape", {key_down(SDLK_ESCAPE)}, {{gfx::vk_escape, true}}},
        HitCase{"letters_are_their_capitals",
                {key_down(SDLK_d), key_down(SDLK_v), key_down(SDLK_s)},
                {{gfx::vk_d, true}, {gfx::vk_v, true}, {gfx::vk_s, true}, {gfx::vk_f, false}, {'d', false}}},
        HitCase{"held_key_repeats_are_not_hits", {key_down(SDLK_f, 1), key_down(SDLK_f, 1)}, {{gfx::vk_f, false}}},
        HitCase{"key_release_is_not_a_hit", {key_up(SDLK_f)}, {{gfx::vk_f, false}}},
        HitCase{"one_key_leaves_the_others", {key_down(SDLK_d)},
                {{gfx::vk_f, false}, {gfx::vk_escape, false}, {gfx::vk_d, true}}},
        HitCase{"codes_outside_the_table_are_never_hit", {key_down(SDLK_f)}, {{-1, false}, {256, false}, {100000, false}}}),
    [](const ::testing::TestParamInfo<HitCase>& row) { return row.param.name; });

TEST_F(Keyboard, HitsWaitInTheQueueUntilPolled) {
    push({key_down(SDLK_f)});
    // Asking looks only at the table of hits, so the queued event isn't seen yet, nor is it lost.
    EXPECT_FALSE(gfx::key_hit(gfx::vk_f));
    gfx::poll_events();
    EXPECT_TRUE(gfx::key_hit(gfx::vk_f));
}

TEST_F(Keyboard, AHitAfterAnAskCountsAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Two presses with a release between them still make one hit, as the second ask shows.
        // Repeating the round proves that clearing a hit doesn't block later ones.
        push({key_down(SDLK_f), key_up(SDLK_f), key_down(SDLK_f)});
        gfx::poll_events();
        EXPECT_TRUE(gfx::key_hit(gfx::vk_f));
        EXPECT_FALSE(gfx::key_hit(gfx::vk_f));
    }
}

TEST_F(Keyboard, PresentCollectsEvents) {
    push({key_down(SDLK_v)});
    // Nothing here calls poll_events directly, so the hit must have come through present.
    gfx::present(false);
    EXPECT_TRUE(gfx::key_hit(gfx::vk_v));
}

TEST_F(Keyboard, ScriptedPressesAndFlushing) {
    // press_key records the hit at once, with no event and no poll, and pressing twice still
    // counts once.
    gfx::press_key(gfx::vk_s);
    gfx::press_key(gfx::vk_s);
    EXPECT_TRUE(gfx::key_hit(gfx::vk_s));
    EXPECT_FALSE(gfx::key_hit(gfx::vk_s));

    gfx::press_key(gfx::vk_d);
    push({key_down(SDLK_f)});
    // The poll moves F from the queue into the table of hits before the flush. Without it the last
    // check would pass merely because the event had not been collected.
    gfx::poll_events();
    gfx::flush_keys();
    EXPECT_FALSE(gfx::key_hit(gfx::vk_d));
    EXPECT_FALSE(gfx::key_hit(gfx::vk_f));
}

}  // namespace
