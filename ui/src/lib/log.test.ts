import { beforeEach, describe, expect, it, vi } from "vitest";

type LogModule = typeof import("./log");
let log: LogModule;

beforeEach(async () => {
  vi.resetModules();
  log = await import("./log");
});

describe("log ring", () => {
  it("keeps the newest 300 entries, oldest first", () => {
    for (let i = 0; i < 301; i++) log.push("info", "frontend", `event ${i}`);
    const entries = log.read();
    expect(entries).toHaveLength(300);
    expect(entries[0]).toMatchObject({ seq: 1, message: "event 1" });
    expect(entries[299]).toMatchObject({ seq: 300, message: "event 300" });
  });

  it("records its fields in order, seq counting from 0", () => {
    log.push("error", "network", "ping — fetch threw: TypeError: Load failed");
    const [entry] = log.read();
    expect(Object.keys(entry)).toEqual(["seq", "timestamp", "level", "source", "message"]);
    expect(entry).toMatchObject({ seq: 0, level: "error", source: "network" });
    expect(entry.timestamp).not.toBe("");
  });

  it("calls listeners on each push until they unsubscribe", () => {
    const listener = vi.fn();
    const unsubscribe = log.subscribe(listener);
    log.push("info", "frontend", "one");
    const before = log.read();
    log.push("info", "frontend", "two");
    unsubscribe();
    log.push("info", "frontend", "three");
    expect(listener).toHaveBeenCalledTimes(2);
    // A change gives a new list, so readers that compare by identity see it.
    expect(log.read()).not.toBe(before);
  });
});
