// The purchase-order list: every order with its supplier, date, total and
// status, "Receive" for a draft straight into the store, and the editor for
// a new draft.
import { Plus } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";

import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Refusal } from "../../components/ui/form-field";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import type { PurchaseOrder } from "../../lib/commands";
import { countText, formatAmount, postingDate } from "../../lib/format";
import { usePurchaseOrders, useReceivePurchaseOrder } from "../../lib/purchaseOrders";
import { useSettings } from "../../lib/settings";
import { useSuppliers } from "../../lib/suppliers";
import { useCurrentUser } from "../../session/currentUser";
import { OrderEditor } from "./OrderEditor";
import { blankEditor, receivingAccounts } from "./orderForms";
import { ReceivingNotice, StatusBadge } from "./parts";

const COLUMNS = 5;

export function PurchaseOrdersScreen() {
  const orders = usePurchaseOrders();
  const suppliers = useSuppliers();
  const settings = useSettings();
  const user = useCurrentUser();
  const receive = useReceivePurchaseOrder();
  const [editorOpen, setEditorOpen] = useState(false);
  const [editor, setEditor] = useState(blankEditor);
  const accounts = receivingAccounts(settings.data);
  // Until the settings are read nothing says the accounts are missing.
  const notReady = settings.data !== undefined && accounts === null;

  const supplierName = (order: PurchaseOrder) =>
    suppliers.data?.find((supplier) => supplier.id === order.supplier_id)?.name ?? `Supplier #${order.supplier_id}`;

  // Every line into the store.
  const receiveOrder = (order: PurchaseOrder) => {
    if (accounts === null || receive.isPending) return;
    receive.mutate({
      po_id: order.id,
      entry_date: postingDate(),
      ap_account_id: accounts.apAccountId,
      inventory_account_id: accounts.inventoryAccountId,
      created_by: user?.id ?? 0,
      item_locations: [],
    });
  };

  return (
    <Card className="overflow-hidden">
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Purchase Orders</h1>
            {!orders.isError && (
              <p className="text-sm text-muted-foreground">{orders.data ? countText(orders.data.length, "order") : "Loading…"}</p>
            )}
          </div>
          <Button onClick={() => setEditorOpen(true)}>
            <Plus aria-hidden="true" />
            New purchase order
          </Button>
        </div>

        {notReady && <ReceivingNotice />}
        {orders.isError && orders.data && <Refusal text={failureText(orders.error)} />}
        {receive.error && <Refusal text={failureText(receive.error)} />}

        {orders.isError && !orders.data ? (
          <LoadFailure error={failureText(orders.error)} onRetry={() => void orders.refetch()} />
        ) : (
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Supplier</TableHead>
                <TableHead>Date</TableHead>
                <TableHead>Total</TableHead>
                <TableHead>Status</TableHead>
                <TableHead className="text-right">Action</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {!orders.data ? (
                <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
              ) : orders.data.length === 0 ? (
                <TableMessageRow colSpan={COLUMNS}>No purchase orders yet — create one above.</TableMessageRow>
              ) : (
                orders.data.map((order) => (
                  <TableRow key={order.id}>
                    <TableCell className="font-medium">
                      <Link to={`/purchase-orders/${order.id}`} className="hover:underline">
                        {supplierName(order)}
                      </Link>
                    </TableCell>
                    <TableCell className="text-muted-foreground">{order.order_date}</TableCell>
                    <TableCell className="tabular-nums">{formatAmount(order.total_cents)}</TableCell>
                    <TableCell>
                      <StatusBadge status={order.status} />
                    </TableCell>
                    <TableCell className="text-right">
                      {order.status === "draft" ? (
                        <Button size="sm" disabled={accounts === null || receive.isPending} onClick={() => receiveOrder(order)}>
                          {receive.isPending ? "Receiving…" : "Receive"}
                        </Button>
                      ) : (
                        <span className="text-muted-foreground">—</span>
                      )}
                    </TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        )}
      </CardContent>

      <OrderEditor
        open={editorOpen}
        onOpenChange={setEditorOpen}
        state={editor}
        onStateChange={setEditor}
        newOrderDate={() => postingDate()}
      />
    </Card>
  );
}
