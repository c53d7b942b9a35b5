/*
 * Checks which renderer is picked from a setting and the name the graphics driver gives itself:
 * "auto" judges by the name, while "software" and "gpu" win over it. The tests pass both strings
 * directly, so they open no window.
 */
#include "engine/platform/renderer_choice.h"

#include <gtest/gtest.h>

namespace {

TEST(RendererChoice, ASoftwareRasteriserGetsSdlsSoftwareRendererAGpuKeepsTheGpu) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  // "Mesa" and "LLVM" stand in rows of both kinds, so neither word alone can settle a case.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"Mesa X11", true},
      {"SWR (LLVM 11.0.1, 256 bits)", true},
      {"Microsoft Basic Render Driver", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Xe Graphics)", false},
  };
  for (const Case& c : cases) {
    const engine::RendererChoice got = engine::chooseRenderer("auto", c.glRenderer);
    EXPECT_EQ(got.software, c.software) << c.glRenderer;
    EXPECT_NE(got.why.find(c.glRenderer), std::string::npos) << "the log line names what was found: " << got.why;
  }
}

TEST(RendererChoice, TheSettingOverridesAndNoAnswerLeavesSdlsChoice) {
  // Each setting meets a driver that "auto" would judge the other way, so a pass shows that the
  // setting decided.
  EXPECT_TRUE(engine::chooseRenderer("software", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2").software);
  EXPECT_FALSE(engine::chooseRenderer("gpu", "llvmpipe (LLVM 15.0.6, 256 bits)").software);
  const engine::RendererChoice unknown = engine::chooseRenderer("auto", "");
  EXPECT_FALSE(unknown.software);
  EXPECT_FALSE(unknown.why.empty());
}

}  // namespace
