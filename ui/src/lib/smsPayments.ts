// The payment notifications still waiting for a sale or an invoice, read
// every 5 seconds while a screen that offers them is on screen.
import { useQuery } from "@tanstack/react-query";

import { invoke } from "./commands";
import { POLL_MS, queryKeys } from "./queryClient";

export function usePendingSmsPayments() {
  return useQuery({
    queryKey: queryKeys.pendingSmsPayments,
    queryFn: () => invoke("list_pending_sms_payments"),
    refetchInterval: POLL_MS.pendingSmsPayments,
  });
}
