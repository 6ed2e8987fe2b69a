// Renderers on the three kinds of target: a window of their own, the caller's GL
// context and the caller's SDL renderer. On a caller's target the renderer draws
// between the caller's own drawing, gives the caller's state back at flush(), and
// leaves the caller's events alone.
#include "atlimage/platform/renderer.h"

#include "atlimage/platform/graphics.h"
#include "atlimage/platform/image.h"
#include "atlimage/platform/keyboard.h"
#include "tests/platform/display_test_support.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

// Width and height of the test windows in pixels. The pixel helper takes it as the row length, so
// the buffers given to it must be exactly this wide.
constexpr int side = 64;

// An 8x8 picture of one opaque colour.
std::shared_ptr<gfx::TImage> solid_image(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    gfx::Pixmap picture{8, 8, true, {}};
    // Adds 64 pixels of 4 bytes, the 256 bytes that an 8 by 8 picture needs.
    for (int i = 0; i < 64; ++i) picture.rgba.insert(picture.rgba.end(), {r, g, b, 255});
    return std::make_shared<gfx::TImage>(std::move(picture), 8, 8, 0, 1, 0);
}

using Rgb = std::array<int, 3>;

Rgb pixel(const std::vector<std::uint8_t>& rgba, int x, int y) {
    // Four bytes a pixel, rows packed without padding: (31, 31) lies at (31 * 64 + 31) * 4 = 8060.
    // Alpha is left out of the result.
    const std::size_t at = (static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

// Owns the caller's side of each test: window, GL context and SDL renderer. The renderer under
// test merely borrows these, which sets the order in which they are destroyed.
class RendererTarget : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, but GoogleTest still calls TearDown,
        // which therefore has to cope with null members.
        if (!display_test::video_available()) GTEST_SKIP() << "no display";
    }
    void TearDown() override {
        // The renderer goes first, while the context or SDL renderer that holds its objects still
        // exists; the window goes last because the others were made on it.
        renderer_.reset();
        if (sdl_renderer_ != nullptr) SDL_DestroyRenderer(sdl_renderer_);
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    // The caller's own window with a GL 2.1 context, current.
    void make_gl_window() {
        // SDL keeps these attributes for the whole process, so leftovers of another test are
        // cleared first. They must be set before the window is created, as SDL uses them to choose
        // its pixel format.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        window_ = SDL_CreateWindow("caller", 0, 0, side, side, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_Renderer* sdl_renderer_ = nullptr;
    std::unique_ptr<gfx::Renderer> renderer_;
};

// The caller fills a strip of its window with a colour through a scissored clear.
void gl_fill_strip(int x, float r, float g, float b) {
    // glClear ignores the viewport but obeys the scissor box, so this fills 16 columns over the
    // full height. It leaves the scissor test, the box and the clear colour set, and the GL test
    // later checks that exactly these survive the renderer.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, 0, 16, side);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(RendererTarget, DrawsBetweenTheCallersGlDrawingAndRestoresItsState) {
    make_gl_window();
    // Without this a scissor box could limit the clear; the whole window has to be black for the
    // background check at the end.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_fill_strip(0, 0, 1, 0);  // the caller's green strip, left
    // The small viewport and this alpha function differ from GL's defaults, so a renderer that put
    // back defaults instead of the values it found would fail the checks below.
    glViewport(0, 0, 32, 32);
    glBlendFunc(GL_ONE, GL_ZERO);
    glAlphaFunc(GL_LESS, 0.25f);

    gfx::Error why;
    renderer_ = gfx::Renderer::attach_gl(window_, context_, &why);
    ASSERT_NE(renderer_, nullptr) << why.message();
    EXPECT_EQ(renderer_->width(), side);
    EXPECT_TRUE(renderer_->attached());
    const auto red = solid_image(255, 0, 0);
    // The sprite covers pixels 28 to 35 both ways, which is outside the caller's scissor strip
    // (columns 0 to 15) and partly outside its 32 by 32 viewport. It shows whole only if the
    // renderer sets its own state.
    renderer_->draw_image(*red, 28, 28);
    // The point at which the waiting sprite is drawn and the caller's state must be back.
    renderer_->flush();

    // Everything the caller set is as it was.
    GLint scissor[4], viewport[4], program = -1, src = 0, dst = 0;
    GLfloat clear[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The test does not enable blending, so it has to be off again after the sprite.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ((std::array<GLint, 4>{scissor[0], scissor[1], scissor[2], scissor[3]}), (std::array<GLint, 4>{0, 0, 16, side}));
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}), (std::array<GLint, 4>{0, 0, 32, 32}));
    EXPECT_EQ(program, 0);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    // Index 1 is green: the last clear colour that the caller set was that of the green strip.
    EXPECT_EQ(clear[1], 1.0f);
    GLint alpha_func = 0;
    GLfloat alpha_ref = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alpha_func);
    glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
    EXPECT_EQ(alpha_func, GL_LESS);
    EXPECT_EQ(alpha_ref, 0.25f);

    // Relies on the caller's context being usable straight after flush, with no state set up again
    // beyond what the helper sets.
    gl_fill_strip(48, 1, 1, 0);  // the caller's yellow strip, right, after the sprite
    const auto shot = renderer_->read_pixels(0, 0, side, side);
    ASSERT_EQ(shot.size(), std::size_t{side * side * 4});
    // The four probes lie in the green strip (columns 0 to 15), the sprite (28 to 35), the yellow
    // strip (48 to 63) and the untouched background.
    EXPECT_EQ(pixel(shot, 4, 32), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(shot, 31, 31), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(shot, 56, 32), (Rgb{255, 255, 0}));
    EXPECT_EQ(pixel(shot, 40, 10), (Rgb{0, 0, 0}));

    // Closing frees the renderer's own objects and leaves the caller's context usable.
    renderer_->close();
    // Closing must not make another context current or release this one, since the caller goes on
    // drawing with it.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context_);
    gl_fill_strip(16, 0, 0, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A core-profile and an ES context are drawn on as a 2.1 context is: the sprite lands,
// the caller's vertex array, buffers and program are given back at flush(), and the
// flush's draw calls and binds are counted at once (an attached renderer never presents).
TEST_F(RendererTarget, DrawsOnCoreAndEsContextsAndGivesTheirBindingsBack) {
    using GenVertexArrays = void (*)(GLsizei, GLuint*);
    using BindVertexArray = void (*)(GLuint);
    using GenBuffers = void (*)(GLsizei, GLuint*);
    using BindBuffer = void (*)(GLenum, GLuint);
    const struct {
        const char* name;
        int major, minor, profile;
    } rows[] = {{"3.3 core", 3, 3, SDL_GL_CONTEXT_PROFILE_CORE}, {"ES 3.0", 3, 0, SDL_GL_CONTEXT_PROFILE_ES}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, row.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, row.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, row.profile);
        window_ = SDL_CreateWindow("caller", 0, 0, side, side, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        // Cleared as soon as the context exists, so that the core or ES profile does not carry
        // over to windows made later.
        SDL_GL_ResetAttributes();
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        // Looked up anew for each context, after it has become current, because the addresses may
        // depend on the context on some platforms.
        const auto gen_vertex_arrays = reinterpret_cast<GenVertexArrays>(SDL_GL_GetProcAddress("glGenVertexArrays"));
        const auto bind_vertex_array = reinterpret_cast<BindVertexArray>(SDL_GL_GetProcAddress("glBindVertexArray"));
        const auto gen_buffers = reinterpret_cast<GenBuffers>(SDL_GL_GetProcAddress("glGenBuffers"));
        const auto bind_buffer = reinterpret_cast<BindBuffer>(SDL_GL_GetProcAddress("glBindBuffer"));
        GLuint callers_array = 0, callers_buffers[2] = {};
        gen_vertex_arrays(1, &callers_array);
        // Bound before the buffers because the element buffer binding is stored in the vertex
        // array object; bound the other way round it would not belong to the caller's array.
        bind_vertex_array(callers_array);
        gen_buffers(2, callers_buffers);
        bind_buffer(GL_ARRAY_BUFFER, callers_buffers[0]);
        bind_buffer(GL_ELEMENT_ARRAY_BUFFER, callers_buffers[1]);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        gfx::Error why;
        renderer_ = gfx::Renderer::attach_gl(window_, context_, &why);
        ASSERT_NE(renderer_, nullptr) << why.message();
        const auto red = solid_image(255, 0, 0);
        renderer_->draw_image(*red, 28, 28);
        renderer_->flush();  // the first draw uploads the texture, binding it
        // Both sprites use the same texture, already uploaded by now, so they can share one run:
        // one draw call and one bind for two quads.
        renderer_->draw_image(*red, 28, 28);
        renderer_->draw_image(*red, 40, 40);
        renderer_->flush();
        EXPECT_EQ(renderer_->last_frame_stats().draw_calls, 1);
        EXPECT_EQ(renderer_->last_frame_stats().texture_binds, 1);
        // Two and not three: the counts cover the latest flush and leave out the sprite drawn
        // before it.
        EXPECT_EQ(renderer_->last_frame_stats().quads, 2);

        // The program starts at -1 so that a query that wrote nothing could not pass for the
        // expected 0.
        GLint vertex_array = 0, array_buffer = 0, element_buffer = 0, program = -1;
        glGetIntegerv(0x85B5, &vertex_array);  // the vertex array binding
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(vertex_array, static_cast<GLint>(callers_array));
        EXPECT_EQ(array_buffer, static_cast<GLint>(callers_buffers[0]));
        // This binding is read through the vertex array now bound, so it can be right only if that
        // array was given back too.
        EXPECT_EQ(element_buffer, static_cast<GLint>(callers_buffers[1]));
        EXPECT_EQ(program, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const auto shot = renderer_->read_pixels(0, 0, side, side);
        ASSERT_EQ(shot.size(), std::size_t{side * side * 4});
        EXPECT_EQ(pixel(shot, 31, 31), (Rgb{255, 0, 0}));
        EXPECT_EQ(pixel(shot, 10, 10), (Rgb{0, 0, 0}));
        // Run by hand so that each profile gets its own window and context.
        TearDown();
        // TearDown runs once more when the test ends, and without these two resets it would
        // destroy the same window and context twice.
        window_ = nullptr;
        context_ = nullptr;
    }
}

TEST_F(RendererTarget, DrawsThroughTheCallersSdlRendererAndRestoresItsState) {
    window_ = SDL_CreateWindow("caller", 0, 0, side, side, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    sdl_renderer_ = SDL_CreateRenderer(window_, -1, 0);
    ASSERT_NE(sdl_renderer_, nullptr) << SDL_GetError();
    SDL_SetRenderDrawColor(sdl_renderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_renderer_);
    SDL_SetRenderDrawColor(sdl_renderer_, 0, 255, 0, 255);
    const SDL_Rect left{0, 0, 16, side};
    SDL_RenderFillRect(sdl_renderer_, &left);
    // Covers columns 2 to 21, so the sprite at 28 lies wholly outside it: the renderer must lift
    // the clip to draw and then put it back.
    const SDL_Rect clip{2, 3, 20, 30};
    SDL_RenderSetClipRect(sdl_renderer_, &clip);
    // Four different values, so that a channel restored in the wrong place shows.
    SDL_SetRenderDrawColor(sdl_renderer_, 1, 2, 3, 4);

    gfx::Error why;
    renderer_ = gfx::Renderer::attach_sdl_renderer(sdl_renderer_, &why);
    ASSERT_NE(renderer_, nullptr) << why.message();
    const auto red = solid_image(255, 0, 0);
    renderer_->draw_image(*red, 28, 28);
    renderer_->flush();

    SDL_Rect now{};
    SDL_RenderGetClipRect(sdl_renderer_, &now);
    EXPECT_EQ((std::array<int, 4>{now.x, now.y, now.w, now.h}), (std::array<int, 4>{2, 3, 20, 30}));
    std::uint8_t r, g, b, a;
    SDL_GetRenderDrawColor(sdl_renderer_, &r, &g, &b, &a);
    EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{1, 2, 3, 4}));

    // The right strip starts at column 48, outside the caller's clip, so the clip has to go before
    // it is filled.
    SDL_RenderSetClipRect(sdl_renderer_, nullptr);
    SDL_SetRenderDrawColor(sdl_renderer_, 255, 255, 0, 255);
    const SDL_Rect right{48, 0, 16, side};
    SDL_RenderFillRect(sdl_renderer_, &right);
    std::vector<std::uint8_t> shot(side * side * 4);
    // This format puts the bytes in the order red, green, blue, alpha on any byte order, which the
    // pixel helper expects.
    ASSERT_EQ(SDL_RenderReadPixels(sdl_renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot.data(), side * 4), 0);
    EXPECT_EQ(pixel(shot, 4, 32), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(shot, 31, 31), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(shot, 56, 32), (Rgb{255, 255, 0}));
    EXPECT_EQ(pixel(shot, 40, 10), (Rgb{0, 0, 0}));
}

TEST_F(RendererTarget, LeavesTheCallersEventsInTheQueue) {
    make_gl_window();
    renderer_ = gfx::Renderer::attach_gl(window_, context_);
    ASSERT_NE(renderer_, nullptr);
    gfx::flush_keys();
    // Creating a window can cause events of its own; they are fetched into the queue first so that
    // the flush after it removes them as well.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    // SDL returns 1 when the event was queued and 0 when a filter dropped it, so the later checks
    // start from an event that is really there.
    ASSERT_EQ(SDL_PushEvent(&key), 1);

    const auto red = solid_image(255, 0, 0);
    renderer_->clear();
    renderer_->draw_image(*red, 10, 10);
    renderer_->present(false);  // presenting when asked still reads no events

    SDL_Event seen{};
    // Looks at the queue without removing anything and without fetching new events, so a count of
    // 1 means that the pushed key was left alone.
    EXPECT_EQ(SDL_PeepEvents(&seen, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    EXPECT_FALSE(gfx::key_hit(gfx::vk_escape));
    // The queue is shared by the whole process; emptied so that the key does not reach a later
    // test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(RendererTarget, OneImageDrawsOnTwoRenderersOfTheirOwn) {
    gfx::Error why;
    // The two windows use different back-ends, so a texture made for one cannot serve the other
    // and the image has to keep them apart.
    auto first = gfx::Renderer::open_window(gfx::DisplayMode{side, side}, gfx::make_gl_window_backend, &why);
    ASSERT_NE(first, nullptr) << why.message();
    auto second = gfx::Renderer::open_window(gfx::DisplayMode{side, side}, gfx::make_sdl_window_backend, &why);
    ASSERT_NE(second, nullptr) << why.message();
    const auto red = solid_image(255, 0, 0);
    // Going back to the first renderer after the second shows that drawing elsewhere did not
    // replace or spoil its texture.
    for (gfx::Renderer* r : {first.get(), second.get(), first.get()}) {
        r->clear();
        r->draw_image(*red, 20, 20);
        // Read before present, because the contents of a GL back buffer are undefined after a
        // swap. The probe at 24 lies inside the sprite, which covers 20 to 27.
        EXPECT_EQ(pixel(r->read_pixels(0, 0, side, side), 24, 24), (Rgb{255, 0, 0})) << r->capabilities().name;
        r->present(false);
    }
    // The image holds a texture on each; closing the second and then letting go of the
    // image must not reach into the second's back-end.
    second.reset();
    // The image must still serve the renderer that remains. As the last local declared, it is then
    // destroyed before the first renderer, so the texture it holds there goes while its back-end
    // is alive.
    EXPECT_NE(red->frame(0, *first), nullptr);
}

// Uses no fixture and needs no display, since each attachment it tries is refused for a null
// argument.
TEST(RendererFailures, SayWhatAndWhere) {
    gfx::Error why;
    EXPECT_EQ(gfx::Renderer::attach_gl(nullptr, nullptr, &why), nullptr);
    EXPECT_EQ(why.code, gfx::ErrorCode::display_failed);
    EXPECT_EQ(why.message(), "OpenGL back-end: cannot open the display: no window or no OpenGL context given");

    gfx::Renderer gl_renderer;
    EXPECT_FALSE(gl_renderer.attach(static_cast<SDL_Renderer*>(nullptr), &why));
    EXPECT_EQ(why.message(), "SDL renderer back-end: cannot open the display: no SDL renderer given");

    // A refused mode must leave the state as it was, which the check for alpha after it shows.
    EXPECT_FALSE(gl_renderer.set_blend(9, &why));
    EXPECT_EQ(why.message(), "blend mode 9: bad argument: not 1 to 5");
    EXPECT_EQ(gl_renderer.state().blend, gfx::BlendMode::alpha);
    // The blend is accepted and kept although no target is attached.
    EXPECT_TRUE(gl_renderer.set_blend(static_cast<int>(gfx::BlendMode::light)));
    EXPECT_EQ(gl_renderer.state().blend, gfx::BlendMode::light);

    // Without a target an image makes no texture, and says why.
    const auto red = solid_image(255, 0, 0);
    // Returns null without an error object; make_texture is the call that gives the reason.
    EXPECT_EQ(red->frame(0, gl_renderer), nullptr);
    EXPECT_FALSE(red->make_texture(gl_renderer, &why));
    EXPECT_EQ(why.code, gfx::ErrorCode::no_display);
}

}  // namespace
