// Tests run in a zone three hours east of UTC, so that the posting date and
// the local date differ around midnight; set before the workers start.
process.env.TZ = "Etc/GMT-3";

import { configDefaults, defineConfig, mergeConfig } from "vitest/config";
import viteConfig from "./vite.config.ts";

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      environment: "jsdom",
      include: ["src/**/*.test.{ts,tsx}"],
      // Needs the built command bridge: `npm run contract`.
      exclude: [...configDefaults.exclude, "src/**/*.contract.test.ts"],
      // A style sheet imported as text is its text (the theme's own test
      // reads it); every other style sheet stays empty under jsdom.
      css: { include: [/\.css\?raw$/] },
      restoreMocks: true,
      unstubGlobals: true,
      // A screen test drives menus and dialogs through jsdom; on a machine
      // busy with the browser tests one case can take several seconds.
      testTimeout: 20_000,
    },
  }),
);
