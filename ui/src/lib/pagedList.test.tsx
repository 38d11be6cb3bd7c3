import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { pageCount, usePagedList, type Page, type PageQuery } from "./pagedList";

let client: QueryClient;
// The list on the "server": the reader answers from it as it is at the time.
let total: number;
const reader = vi.fn(
  async (query: PageQuery): Promise<Page<number>> => ({
    items: Array.from({ length: Math.min(query.page_size, total) }, (_, i) => i),
    total_count: total,
  }),
);

const wrapper = ({ children }: { children: ReactNode }) => (
  <QueryClientProvider client={client}>{children}</QueryClientProvider>
);

function renderList(pageSize?: number) {
  return renderHook(() => usePagedList("invoices", reader, pageSize), { wrapper });
}

const mainReads = () => reader.mock.calls.map(([query]) => query).filter((query) => query.page_size !== 1);
const peeks = () => reader.mock.calls.map(([query]) => query).filter((query) => query.page_size === 1);

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  total = 45;
  reader.mockClear();
});

describe("paged list", () => {
  it("reads page 1 with nulls for the unset search, filters and dates", async () => {
    const { result } = renderList();
    expect(result.current.isFirstLoad).toBe(true);
    expect(result.current.items).toEqual([]);
    expect(result.current.pageCount).toBe(1);
    await waitFor(() => expect(result.current.totalCount).toBe(45));
    expect(result.current.pageCount).toBe(3);
    expect(mainReads()[0]).toEqual({
      page: 1,
      page_size: 20,
      search: null,
      filters: null,
      start_date: null,
      end_date: null,
    });
  });

  it("peeks at one row only once the main read has replied", async () => {
    const { result } = renderList(10);
    await waitFor(() => expect(peeks()).toHaveLength(1));
    expect(peeks()[0]).toMatchObject({ page: 1, page_size: 1 });
    expect(result.current.hasNewData).toBe(false);
    // The first call of all was the main read.
    expect(reader.mock.calls[0][0].page_size).toBe(10);
  });

  it("a search returns to page 1 and clears the filters; a filter returns to page 1 too", async () => {
    const { result } = renderList();
    await waitFor(() => expect(result.current.totalCount).toBe(45));
    // Page 3 of the whole list may not exist among the filtered rows; staying
    // there would show "Page 3 of 1" over an empty table.
    act(() => result.current.setPage(3));
    act(() => result.current.setFilters([["status", "sent"]]));
    expect(result.current.page).toBe(1);
    expect(result.current.filters).toEqual([["status", "sent"]]);
    await waitFor(() => expect(mainReads().at(-1)).toMatchObject({ page: 1, filters: [["status", "sent"]] }));

    act(() => result.current.setPage(2));
    act(() => result.current.setFilters(null));
    expect(result.current.page).toBe(1);

    act(() => result.current.setSearch("acme"));
    expect(result.current.page).toBe(1);
    expect(result.current.filters).toBeNull();
    await waitFor(() => expect(mainReads().at(-1)).toMatchObject({ page: 1, search: "acme", filters: null }));
  });

  it("a date range returns to page 1", async () => {
    const { result } = renderList();
    act(() => result.current.setPage(2));
    act(() => result.current.setDateRange("2024-03-01", "2024-03-31"));
    expect(result.current.page).toBe(1);
    await waitFor(() =>
      expect(mainReads().at(-1)).toMatchObject({ start_date: "2024-03-01", end_date: "2024-03-31" }),
    );
  });

  it("keeps the previous page on screen while the next one is read", async () => {
    const { result } = renderList();
    await waitFor(() => expect(result.current.totalCount).toBe(45));
    let release!: () => void;
    reader.mockImplementationOnce(
      (query) =>
        new Promise((resolve) => {
          release = () => resolve({ items: [query.page], total_count: 45 });
        }),
    );
    act(() => result.current.setPage(2));
    expect(result.current.items).toHaveLength(20);
    await act(async () => release());
    await waitFor(() => expect(result.current.items).toEqual([2]));
  });

  it("flags new data when the peek counts more rows, and refresh returns to page 1", async () => {
    const { result } = renderList();
    await waitFor(() => expect(peeks()).toHaveLength(1));
    act(() => result.current.setPage(2));
    await waitFor(() => expect(result.current.isReading).toBe(false));

    total = 46;
    await act(() => client.refetchQueries({ queryKey: ["invoices", "peek"] }));
    await waitFor(() => expect(result.current.hasNewData).toBe(true));
    expect(result.current.totalCount).toBe(45);

    await act(() => result.current.refreshToLatest());
    await waitFor(() => expect(result.current.totalCount).toBe(46));
    expect(result.current.page).toBe(1);
    expect(result.current.hasNewData).toBe(false);
  });

  it("shows the error of a failed read instead of rows", async () => {
    reader.mockRejectedValueOnce(new Error("not logged in"));
    const { result } = renderList();
    await waitFor(() => expect(result.current.error?.message).toBe("not logged in"));
    expect(result.current.items).toEqual([]);
  });
});

describe("number of pages", () => {
  it.each([
    [undefined, 20, 1],
    [0, 20, 1],
    [20, 20, 1],
    [21, 20, 2],
    [45, 10, 5],
  ])("%s rows in pages of %d make %d", (totalCount, size, pages) => {
    expect(pageCount(totalCount, size)).toBe(pages);
  });
});
