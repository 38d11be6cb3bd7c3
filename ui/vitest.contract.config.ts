// The contract between the command map and the program's command table: a
// test that runs the command bridge, so it is kept out of `npm test` and run
// by `npm run contract` with COMMAND_BRIDGE set (ctest: ui.command_map).
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["src/**/*.contract.test.ts"],
    environment: "node",
    // Starting the bridge and printing its table can take many seconds on a busy machine.
    testTimeout: 60_000,
  },
});
