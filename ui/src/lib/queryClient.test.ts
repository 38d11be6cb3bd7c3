import { describe, expect, it } from "vitest";
import { createQueryClient, retryDelay } from "./queryClient";

describe("query cache defaults", () => {
  it.each([
    [0, 1000],
    [1, 2000],
    [2, 4000],
    [5, 30000],
    [9, 30000],
  ])("waits before retry %d for %d ms", (attempt, ms) => {
    expect(retryDelay(attempt)).toBe(ms);
  });

  it("retries reads three times, never writes, and stops polling while hidden", () => {
    const { queries, mutations } = createQueryClient().getDefaultOptions();
    expect(queries).toMatchObject({ retry: 3, staleTime: 0, gcTime: 300_000, refetchIntervalInBackground: false });
    expect(mutations).toMatchObject({ retry: false });
  });
});
