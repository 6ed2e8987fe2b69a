/*
 * Holds the whole --help output as one constant string, with no logic around it. The header
 * declares the pointer extern, and including it here matters: a namespace-scope const has internal
 * linkage by default, so without that earlier declaration this definition would stay private to
 * the file and users of the header would fail to link. Nothing is computed or substituted into the
 * text, so the defaults, path names and output fields it quotes are typed copies that change only
 * when edited here.
 */
#include "bench/measure_help.h"

namespace bench::measure {

// The raw literal keeps line breaks, indentation and quotes exactly as typed, starts without a
// blank line because the text follows the opening parenthesis directly, and ends with a newline. A
// closing parenthesis followed at once by a double quote would end it early, so the text must not
// contain that pair. Two definitions in it are easy to misread. For D, rounds of 10/4, 20/5 and
// 12/9 ms give T=12 and F=5, but D=6, the median of 6, 15 and 3, not 12-5. For X/Y, times of 2 and
// 4 ms give ms_ratio 0.5 but fps_ratio 2.
const char* const help_text = R"(usage: atlasbench-measure [--gl-context KIND] [--seconds S | --frames N] [--only BACKEND[:PATH]]
                          [--chart FILE.svg]
       atlasbench-measure [--gl-context KIND] --sweep FILE.svg [--seconds S]
       atlasbench-measure --screenshot FILE
       atlasbench-measure --help

Runs the real benchmark frame headless (run it under xvfb-run -a), vertical-blank wait
off, after a warm-up to the steady state of 500 live particles, on both back-ends
(opengl, sdl_renderer), and prints one line per result as soon as it is measured.

Each configuration runs for S seconds (default 2.5) in ten slices, interleaved with the
other configurations of the same back-end; a frame time is the median over the slices.

Lines:
  startup_ms=T startup_floor_ms=F startup_over_floor_ms=D shapes_ms=U
  startup_phases before_main_ms=B start_up_ms=S first_frame_ms=P cpu_ms=C floor_cpu_ms=G
      rounds=N
      T: milliseconds from process start to the first presented benchmark frame
      (embedded files registered, window open, sprites and atlas loaded, tight shapes
      computed, first frame drawn), F: the same for a plain program that opens the same
      SDL window and OpenGL context, clears and presents; both the median of N new
      processes started in turns, D the median of each round's ours minus the floor's
      run just after it. B, S, P: T's phases (before main, the
      program's StartUp, the first frame with its texture uploads and text); C and G the
      CPU time (all threads) of ours and of the floor up to their present, medians,
      which load from other processes stretches far less than T and F. U: what
      computing the tight shapes of every sprite frame, atlas entry and the atlas image
      costs, measured again after start-up. With --only or --frames, only
      startup_ms=T shapes_ms=U, T this process's own.
  backend=B path=P fps=F ms_per_frame=M ms_min=A ms_max=Z cpu_ms=C draw_calls=D texture_binds=T
      triangles=N particles=K
      One configuration. P is one of
        atlas           particles drawn through the atlas images (one texture), with the
                        tight geometry of the measured rule (the default);
        atlas_quads     the same with tight geometry off: every sprite as its whole quad;
        atlas_polygons  the same with every sprite that has one as its tight polygon;
        separate        particles drawn through the seven separate images (tight
                        geometry on), one texture per sprite;
        separate_quads  the same with whole quads;
        reference       the atlas path's polygons sent straight through the drawing layer,
                        without particle or atlas-image code: the floor for `atlas`;
        floor_gl        (opengl only) the atlas path's particles as whole quads, drawn by a
                        plain OpenGL program of its own in its own window: one vertex
                        array, one draw call, the same texture, blending and filtering,
                        then the frame's status lines in a second call from the font's
                        texture, sampled nearest;
        floor_sdl       (sdl_renderer only) the same through one SDL_RenderGeometry call;
        upright         `atlas` with every particle unturned;
        upright_whole   `upright` with every particle on whole pixels: every draw is
                        exact and samples the nearest texel;
        upright_whole_linear  the same with exact draws sampled linearly;
        upright_mixed   `upright` with every other particle on whole pixels and the
                        rest on half pixels: exact draws mixed with others in one batch.
      F frames per second and M milliseconds per frame (median over the slices), A and Z
      the fastest and slowest slice, C the process's CPU time per frame (all threads, the
      rasteriser's too; median over the slices: load from other processes stretches it
      far less than wall time); D, T, N draw calls, texture binds and triangles of
      one steady frame (-1 where a back-end cannot count); K live particles.
  backend=B path=stress|stress_quads|stress_floor_gl|stress_floor_sdl ... scale=0.1
      sprites_per_s=R
      50,000 long-lived particles at scale 0.1 on the atlas path, so that the cost per
      sprite rather than rasterisation is measured, with and without tight geometry, and
      the same particles drawn by the back-end's floor (interleaved); R particles drawn
      per second.
  backend=B ratio=X/Y fps_ratio=Q | ms_ratio=Q
      Q = X's frame rate over Y's (fps_ratio) or X's frame time over Y's (ms_ratio), for
      atlas/separate, atlas/atlas_quads, separate/separate_quads,
      atlas_polygons/atlas, atlas/reference, atlas_quads/floor_gl, atlas/floor_gl,
      atlas_quads/floor_sdl, atlas/floor_sdl, upright/atlas,
      upright_whole/upright_whole_linear, upright_mixed/upright and stress/stress_quads. An ms_ratio below 1
      means X is faster; cpu_ratio is the same ratio of CPU time per frame.
  backend=B ratio=stress/stress_floor_gl|stress_floor_sdl rate_ratio=Q cpu_ratio=P
      Q = the stress line's sprites per second over the floor's; P the same ratio of
      sprites per second of CPU time. Above 1 means ours draws more.
  backend=B unavailable
      That back-end cannot be opened here; its lines are left out.

Lines of the opengl back-end end in gl_context=KIND, the context they were measured on.

Options:
  --gl-context KIND  the OpenGL context that the opengl back-end and its floors draw on:
                     2.1 (the default), 3.3core (a 3.3 core profile) or es3.0 (OpenGL ES
                     3.0); sets ATLAS_GL_CONTEXT for this process and its children
  --seconds S        measuring time per configuration (default 2.5)
  --frames N         instead measure exactly N frames per slice, with callgrind's
                     instrumentation on for them alone: with --only and
                     valgrind --tool=callgrind --instr-atstart=no, a repeatable count of
                     one configuration's instructions (LP_NUM_THREADS=0 keeps llvmpipe's
                     rasterising on the main thread)
  --only B[:P]       warm up, then measure one back-end, or one configuration of it (P as
                     above, or stress / stress_quads), for profiling
  --chart FILE.svg   also draw every configuration's frame time (median, with the fastest
                     and slowest slice) as a bar chart
  --sweep FILE.svg   instead sweep 500 to 200,000 particles at scale 0.1 on both
                     back-ends: the atlas path, the separate path and the floor, in
                     turns, S seconds each per count (default 0.6), all drawing the
                     same sprites (the count, and each frame's emitted particle,
                     removed after it) under the same status text; prints
                       sweep backend=B path=P sprites=K ms_per_frame=M cpu_ms=C
                             sprites_per_s=R sprites_per_cpu_s=Q
                     per point (Q: sprites per second of the process's CPU time, all
                     threads, which load from other processes hardly moves) and draws Q
                     against K as a line chart
  --screenshot FILE  instead run 600 benchmark frames and write the last one as a PNG
  --help             this text

Progress goes to standard error while it runs, when that is a terminal.
)";

}  // namespace bench::measure
