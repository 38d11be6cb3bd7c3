// The page served by the command bridge (browser tests) has no desktop
// bridge and posts to the same origin instead.
import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { invokeLocal } from "./channel";

let fetchMock: Mock<typeof fetch>;

beforeEach(() => {
  fetchMock = vi.fn<typeof fetch>();
  vi.stubGlobal("fetch", fetchMock);
});

describe("local channel over the command bridge", () => {
  it("posts the arguments as JSON to /invoke/{command}", async () => {
    fetchMock.mockResolvedValue(new Response("[1,2]", { status: 200 }));
    await expect(invokeLocal("list_users")).resolves.toEqual([1, 2]);
    expect(fetchMock).toHaveBeenCalledWith("/invoke/list_users", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: "{}",
    });
  });

  it.each([
    [200, "", undefined],
    [200, '"0.1.21"', "0.1.21"],
  ])("a %d reply %j resolves with %j", async (status, body, value) => {
    fetchMock.mockResolvedValue(new Response(body, { status }));
    await expect(invokeLocal("get_app_version", {})).resolves.toEqual(value);
  });

  it.each([
    [422, '"not logged in"', "not logged in"],
    [422, "not json", "not json"],
    [404, "unknown command: nope", "unknown command: nope"],
    [500, "boom", "Request failed (500)"],
  ])("a %d reply %j rejects with the text %j", async (status, body, text) => {
    fetchMock.mockResolvedValue(new Response(body, { status }));
    await expect(invokeLocal("nope", {})).rejects.toBe(text);
  });
});
