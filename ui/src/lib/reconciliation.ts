// Mobile money as the shop checks it: the transactions ticked off against the
// provider's statement, the payment notifications the paired app caught, the
// sales a notification could have paid, and matching one to a sale.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import {
  invoke,
  type MarkReconciledInput,
  type MatchSmsPaymentInput,
  type MobileMoneyTransaction,
} from "./commands";
import type { PageQuery } from "./pagedList";
import { queryKeys } from "./queryClient";

export const TRANSACTIONS_LIST = "mobileMoneyTransactions";
// The same prefix as the register's list of pending notifications, so one
// match refreshes every list of them.
export const NOTIFICATIONS_LIST = queryKeys.pendingSmsPayments[0];

export const readTransactionsPage = ({ page, page_size, search, start_date, end_date }: PageQuery) =>
  invoke("get_mobile_money_transactions_page", {
    request: { page, page_size, search, filters: null, start_date, end_date },
  });

export const readNotificationsPage = ({ page, page_size, search, start_date, end_date }: PageQuery) =>
  invoke("get_pending_sms_payments_page", {
    request: { page, page_size, search, filters: null, start_date, end_date },
  });

export function useMarkReconciled() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: MarkReconciledInput) => invoke("mark_reconciled", { input }),
    onSuccess: () => client.invalidateQueries({ queryKey: [TRANSACTIONS_LIST] }),
  });
}

// A match also ticks the sale off, so the transactions are read again too.
export function useMatchSmsPayment() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: MatchSmsPaymentInput) => invoke("match_sms_payment", { input }),
    onSuccess: () =>
      Promise.all([
        client.invalidateQueries({ queryKey: queryKeys.pendingSmsPayments }),
        client.invalidateQueries({ queryKey: [TRANSACTIONS_LIST] }),
      ]),
  });
}

// The sales whose total is exactly the notification's amount, newest first.
export function useSalesOfAmount(amountCents: number) {
  return useQuery({
    queryKey: queryKeys.searchSales(amountCents),
    queryFn: () => invoke("search_sales", { total_cents: amountCents, start_date: null, end_date: null }),
  });
}

// "3 unreconciled of 20": the figures of the page on screen only.
export function unreconciledCount(rows: readonly Pick<MobileMoneyTransaction, "is_reconciled">[]): number {
  return rows.filter((row) => !row.is_reconciled).length;
}

// Rows are named by their source; a sale and a payment may share an id.
export function transactionKey({ source }: Pick<MobileMoneyTransaction, "source">): string {
  return `${source.type}-${source.id}`;
}
