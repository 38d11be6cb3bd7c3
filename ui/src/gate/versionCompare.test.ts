import { describe, expect, it } from "vitest";

import { compareVersions } from "./versionCompare";

const answer = (version: string) => () => Promise.resolve(version);
const failWith = (text: string) => () => Promise.reject(new Error(text));

describe("compareVersions", () => {
  const cases = [
    { name: "equal versions", own: answer("1.4.0"), primary: answer("1.4.0"), message: null },
    {
      name: "different versions, whichever is newer",
      own: answer("1.4.0"),
      primary: answer("1.10.0"),
      message: "This terminal is on v1.4.0 but the Primary is on v1.10.0. Update whichever is older to avoid errors.",
    },
    {
      name: "a primary that does not know the command",
      own: answer("1.4.0"),
      primary: failWith("unknown command: get_app_version"),
      message: "The Primary Terminal is on an older version than this terminal. Update it to avoid errors.",
    },
    {
      name: "an unreachable primary leaves the last message",
      own: answer("1.4.0"),
      primary: failWith("Could not reach the Primary Terminal. Check your connection."),
      message: undefined,
    },
    { name: "an unreadable own version leaves the last message", own: failWith("no shell"), primary: answer("1.4.0"), message: undefined },
  ];

  it.each(cases)("$name", async ({ own, primary, message }) => {
    expect(await compareVersions(own, primary)).toBe(message);
  });
});
