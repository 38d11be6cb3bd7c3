// The paged list: one page of a long list read on demand, plus a one-row
// peek every few seconds that notices rows added elsewhere without
// re-reading the page the user is looking at.
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import { POLL_MS } from "./queryClient";

export type Filter = [field: string, value: string];

export interface PageQuery {
  page: number;
  page_size: number;
  search: string | null;
  filters: Filter[] | null;
  start_date: string | null;
  end_date: string | null;
}

export interface Page<T> {
  items: T[];
  total_count: number;
}

export type PageReader<T> = (query: PageQuery) => Promise<Page<T>>;

interface ListState {
  page: number;
  search: string;
  filters: Filter[] | null;
  startDate: string | null;
  endDate: string | null;
}

const initialState: ListState = { page: 1, search: "", filters: null, startDate: null, endDate: null };

export function pageCount(totalCount: number | undefined, pageSize: number): number {
  if (totalCount === undefined) return 1;
  return Math.max(1, Math.ceil(totalCount / pageSize));
}

export function usePagedList<T>(listKey: string, reader: PageReader<T>, pageSize = 20) {
  const queryClient = useQueryClient();
  const [state, setState] = useState<ListState>(initialState);
  const { page, search, filters, startDate, endDate } = state;
  const query = (page: number, size: number): PageQuery => ({
    page,
    page_size: size,
    search: search === "" ? null : search,
    filters,
    start_date: startDate,
    end_date: endDate,
  });

  const main = useQuery({
    queryKey: [listKey, page, pageSize, search, filters, startDate, endDate],
    queryFn: () => reader(query(page, pageSize)),
    // The previous page stays on screen while the next one is read.
    placeholderData: keepPreviousData,
  });
  // A reply kept from another search or filter says nothing about this one.
  const mainReply = main.isPlaceholderData ? undefined : main.data;

  const peek = useQuery({
    queryKey: [listKey, "peek", search, filters, startDate, endDate],
    queryFn: () => reader(query(1, 1)),
    enabled: mainReply !== undefined,
    refetchInterval: POLL_MS.pagedListPeek,
  });

  const setPage = useCallback((page: number) => setState((s) => ({ ...s, page })), []);
  const setSearch = useCallback(
    (search: string) => setState((s) => ({ ...s, search, page: 1, filters: null })),
    [],
  );
  // The current page number belongs to the old filter; the filtered rows may
  // not reach that far.
  const setFilters = useCallback(
    (filters: Filter[] | null) => setState((s) => ({ ...s, filters, page: 1 })),
    [],
  );
  const setDateRange = useCallback(
    (startDate: string | null, endDate: string | null) =>
      setState((s) => ({ ...s, startDate, endDate, page: 1 })),
    [],
  );
  const refreshToLatest = useCallback(() => {
    setState((s) => ({ ...s, page: 1 }));
    return queryClient.invalidateQueries({ queryKey: [listKey] });
  }, [queryClient, listKey]);

  return {
    items: main.data?.items ?? [],
    totalCount: main.data?.total_count ?? 0,
    page,
    pageCount: pageCount(main.data?.total_count, pageSize),
    pageSize,
    search,
    filters,
    startDate,
    endDate,
    isFirstLoad: main.isPending,
    isReading: main.isFetching,
    error: main.error,
    // Reads the page on screen again, as "Try again" after a failed read.
    refetch: main.refetch,
    hasNewData:
      mainReply !== undefined && peek.data !== undefined && peek.data.total_count > mainReply.total_count,
    setPage,
    setSearch,
    setFilters,
    setDateRange,
    refreshToLatest,
  };
}

export type PagedList<T> = ReturnType<typeof usePagedList<T>>;
