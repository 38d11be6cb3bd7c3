// The page's one query cache and the keys that screens share. Keys are
// prefixes of one another on purpose: invalidating ["invoice"] re-reads
// every ["invoice", id], and ["products"] every page of the products list.
import { QueryClient } from "@tanstack/react-query";

export const RETRY_COUNT = 3;
export const GC_TIME_MS = 5 * 60_000;

// The wait before the n-th retry, counted from 0: 1 s, 2 s, 4 s.
export function retryDelay(attempt: number): number {
  return Math.min(1000 * 2 ** attempt, 30_000);
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 0,
        gcTime: GC_TIME_MS,
        retry: RETRY_COUNT,
        retryDelay,
        refetchOnMount: true,
        refetchOnWindowFocus: true,
        refetchOnReconnect: true,
        // A hidden window polls nothing and catches up when shown again.
        refetchIntervalInBackground: false,
      },
      mutations: {
        // A button's write runs once; a retry could record it twice.
        retry: false,
      },
    },
  });
}

// Created when the page starts, before anything else of the interface.
export const queryClient = createQueryClient();

export const POLL_MS = {
  products: 15_000,
  customers: 15_000,
  pendingSmsPayments: 5_000,
  authorizedDevices: 5_000,
  invoicePaymentCandidates: 5_000,
  pagedListPeek: 5_000,
  // With ping's own 5-second limit, a primary that hangs is shown as lost
  // within 7 seconds of its last answer; a 7-second poll would take 12.
  primaryConnectionCheck: 2_000,
} as const;

export const queryKeys = {
  settings: ["settings"],
  accounts: ["accounts"],
  trialBalance: ["trialBalance"],
  products: ["products"],
  stockMovements: (productId: number) => ["stockMovements", productId],
  customers: ["customers"],
  customerDetail: (customerId: number) => ["customerDetail", customerId],
  suppliers: ["suppliers"],
  purchaseOrders: ["purchaseOrders"],
  purchaseOrderDetail: (orderId: number) => ["purchaseOrderDetail", orderId],
  invoice: (invoiceId: number) => ["invoice", invoiceId],
  invoicePaymentCandidates: (invoiceId: number, balance: number) => [
    "invoicePaymentCandidates",
    invoiceId,
    balance,
  ],
  journalEntryDetail: (entryId: number) => ["journalEntryDetail", entryId],
  accountLedger: (accountId: number) => ["accountLedger", accountId],
  recentActivities: (count: number) => ["recentActivities", count],
  saleDetail: (saleId: number) => ["saleDetail", saleId],
  searchSales: (amount: number) => ["searchSales", amount],
  pendingSmsPayments: ["pendingSmsPayments"],
  users: ["users"],
  customerAging: ["customerAging"],
  incomeStatement: (...period: unknown[]) => ["incomeStatement", ...period],
  balanceSheet: (...period: unknown[]) => ["balanceSheet", ...period],
  cashFlow: (...period: unknown[]) => ["cashFlow", ...period],
  equityStatement: (...period: unknown[]) => ["equityStatement", ...period],
  backups: ["backups"],
  localNetworkInfo: ["localNetworkInfo"],
  authorizedDevices: ["authorizedDevices"],
  appVersion: ["appVersion"],
  primaryConnectionCheck: ["primaryConnectionCheck"],
} as const;
