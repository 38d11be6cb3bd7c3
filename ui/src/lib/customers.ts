// The customer data other screens share: the whole list under ["customers"],
// one customer's detail, adding a customer, and how a balance splits into
// open invoices and what was owed before them.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import { invoke, type CustomerDetail, type InvoiceStatus, type NewCustomerInput } from "./commands";
import { balanceOf } from "./invoices";
import { POLL_MS, queryKeys } from "./queryClient";

export function useCustomers() {
  return useQuery({
    queryKey: queryKeys.customers,
    queryFn: () => invoke("list_customers"),
    refetchInterval: POLL_MS.customers,
  });
}

// Read only for a real id; the route's text may name none.
export function useCustomerDetail(customerId: number) {
  return useQuery({
    queryKey: queryKeys.customerDetail(customerId),
    queryFn: () => invoke("get_customer_detail", { input: { customerId } }),
    enabled: customerId !== 0,
  });
}

export function useAddCustomer() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: NewCustomerInput) => invoke("create_customer", { input }),
    onSuccess: () => client.invalidateQueries({ queryKey: queryKeys.customers }),
  });
}

export interface BalanceSplit {
  // What the customer's sent and overdue invoices still ask for.
  openInvoicesCents: number;
  // The rest of the balance: what the customer owed before any invoice here.
  openingCents: number;
}

// Paid, draft and void invoices ask for nothing more.
const OPEN_STATUSES: ReadonlySet<InvoiceStatus> = new Set(["sent", "overdue"]);

export function balanceSplit(detail: Pick<CustomerDetail, "balance_cents" | "invoices">): BalanceSplit {
  const openInvoicesCents = detail.invoices
    .filter((invoice) => OPEN_STATUSES.has(invoice.status))
    .reduce((sum, invoice) => sum + balanceOf(invoice), 0);
  return { openInvoicesCents, openingCents: detail.balance_cents - openInvoicesCents };
}

