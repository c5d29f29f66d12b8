// How fast the rules tick and a frame composes, headless.
#include <benchmark/benchmark.h>

#include "game/Form1.h"
#include "draw/compositor.h"
#include "runtime/headless.h"
#include "draw/text.h"

namespace {

// One play tick through the headless run time, in flight with the person aboard.
void BM_PlayTick(benchmark::State& state) {
  ms::HeadlessRuntime rt;
  ms::Form1 f(rt);
  f.Form_Load();
  f.Form_KeyDown(32, 0);
  for (int k = 0; k < 33; ++k) rt.Tick(f);
  for (auto _ : state) {
    // Keep the craft in the middle of the screen and the enemies away from it.
    f.x = 100;
    f.y = 200;
    f.ty[0] = f.ty[1] = f.ty[2] = -1000;
    rt.Tick(f);
    benchmark::DoNotOptimize(f.tx[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayTick);

void BM_ComposeFrame(benchmark::State& state) {
  ms::HeadlessRuntime rt;
  ms::Form1 f(rt);
  f.Form_Load();
  const auto text_owner = ms::MakeTextRasterizer();
  ms::TextRasterizer& text = *text_owner;
  if (state.range(0) == 1) {  // in play rather than on the title card
    f.Form_KeyDown(32, 0);
    for (int k = 0; k < 40; ++k) rt.Tick(f);
  }
  ms::Frame frame;
  ms::Compositor compositor(text);
  for (auto _ : state) {
    compositor.Compose(rt.scene(), frame);
    benchmark::DoNotOptimize(frame.px.data());
  }
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(1)->ArgName("in_play");

}  // namespace
