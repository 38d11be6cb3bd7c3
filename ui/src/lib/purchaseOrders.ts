// The purchase orders' data: the list under ["purchaseOrders"], one order
// under ["purchaseOrderDetail", id], and the writes with what each must
// refresh. Receiving and returning move stock and what the shop owes, so
// they refresh the catalogue, the suppliers and the ledger as well.
import { useMutation, useQuery, useQueryClient, type QueryKey } from "@tanstack/react-query";

import {
  invoke,
  type NewPurchaseOrderInput,
  type NewPurchaseOrderReturnInput,
  type ReceivePurchaseOrderInput,
} from "./commands";
import { queryKeys } from "./queryClient";

export function usePurchaseOrders() {
  return useQuery({ queryKey: queryKeys.purchaseOrders, queryFn: () => invoke("list_purchase_orders") });
}

// Read only for a real id; the route's text may name none.
export function usePurchaseOrderDetail(orderId: number) {
  return useQuery({
    queryKey: queryKeys.purchaseOrderDetail(orderId),
    queryFn: () => invoke("get_purchase_order_details", { poId: orderId }),
    enabled: orderId !== 0,
  });
}

// Every order's detail at once: the prefix of each ["purchaseOrderDetail", id].
const EVERY_DETAIL: QueryKey = ["purchaseOrderDetail"];
// Each product's movement history gains the receipt's or the return's rows.
const EVERY_MOVEMENT_LIST: QueryKey = ["stockMovements"];

const AFTER_STOCK_MOVED: readonly QueryKey[] = [
  queryKeys.purchaseOrders,
  queryKeys.products,
  queryKeys.suppliers,
  queryKeys.trialBalance,
  EVERY_DETAIL,
  EVERY_MOVEMENT_LIST,
];

function useRefreshing<A, R>(write: (args: A) => Promise<R>, keys: readonly QueryKey[]) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: write,
    onSuccess: async () => {
      await Promise.all(keys.map((queryKey) => client.invalidateQueries({ queryKey })));
    },
  });
}

export function useCreatePurchaseOrder() {
  return useRefreshing((input: NewPurchaseOrderInput) => invoke("create_draft_purchase_order", { input }), [queryKeys.purchaseOrders]);
}

export function useUpdatePurchaseOrder() {
  return useRefreshing(
    ({ orderId, input }: { orderId: number; input: NewPurchaseOrderInput }) =>
      invoke("update_draft_purchase_order", { po_id: orderId, input }),
    [queryKeys.purchaseOrders, EVERY_DETAIL],
  );
}

export function useDeletePurchaseOrder() {
  return useRefreshing((orderId: number) => invoke("delete_draft_purchase_order", { po_id: orderId }), [queryKeys.purchaseOrders]);
}

export function useReceivePurchaseOrder() {
  return useRefreshing((input: ReceivePurchaseOrderInput) => invoke("receive_purchase_order", { input }), AFTER_STOCK_MOVED);
}

export function useReturnToSupplier() {
  return useRefreshing((input: NewPurchaseOrderReturnInput) => invoke("record_purchase_order_return", { input }), AFTER_STOCK_MOVED);
}
