// The browser tests: a real Chromium against the command bridge serving the
// built interface. Kept apart from the unit tests, which never start either.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    // Each case starts a bridge and a browser page; running the files one
    // after another keeps two shared cores from starving them.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A figure re-read after a command may take a while on a slow machine;
    // a poll waits as long as a page's own wait for an element does.
    expect: { poll: { timeout: 15_000 } },
  },
});
