// The interface's timings: a real Chromium against the command bridge over
// a large ledger or a large catalogue, one file at a time, never part of the
// tests.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The large ledger's days end today in UTC; the browser, started from here,
// takes its local date in the same zone.
process.env.TZ = "UTC";

export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    fileParallelism: false,
    // Writing the ledger or the catalogue, and the primary's first start over
    // the ledger, take minutes.
    hookTimeout: 900_000,
    testTimeout: 1_800_000,
  },
});
