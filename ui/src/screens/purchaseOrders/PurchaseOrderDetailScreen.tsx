// One purchase order: its lines, and what can still be done with it. A
// draft is edited, deleted or received with each line's place chosen; a
// received order takes goods back to the supplier line by line; every
// return so far is listed with its journal entry.
import { ArrowLeft, Pencil, Printer, Trash2 } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate, useParams } from "react-router";

import { routeId } from "../../lib/routeId";
import { Button, buttonClasses } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Refusal } from "../../components/ui/form-field";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableFooter, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import type { FulfillmentLocation, PurchaseOrderDetail } from "../../lib/commands";
import { formatMoney, postingDate } from "../../lib/format";
import { stockValueCents } from "../../lib/products";
import {
  useDeletePurchaseOrder,
  usePurchaseOrderDetail,
  useReceivePurchaseOrder,
  useReturnToSupplier,
} from "../../lib/purchaseOrders";
import { useSettings } from "../../lib/settings";
import { confirmAsk } from "../../lib/shell";
import { cn } from "../../lib/utils";
import { useCurrentUser } from "../../session/currentUser";
import { OrderEditor } from "./OrderEditor";
import { editorOf, receiveLocations, receivingAccounts, returnLines, type EditorState } from "./orderForms";
import { ReceivingNotice, StatusBadge } from "./parts";
import { PrintPurchaseOrderDialog } from "./PrintedPurchaseOrder";

export function PurchaseOrderDetailScreen() {
  const params = useParams();
  const orderId = routeId(params.id);
  const detail = usePurchaseOrderDetail(orderId);

  if (orderId !== 0 && detail.isPending) return <p className="text-sm text-muted-foreground">Loading…</p>;
  // A failed read is not an order that does not exist: it says why, and can be read again.
  if (detail.isError && !detail.data) {
    return <LoadFailure error={failureText(detail.error)} onRetry={() => void detail.refetch()} />;
  }
  if (orderId === 0 || !detail.data) return <p className="text-sm text-muted-foreground">Purchase order not found.</p>;
  return <OrderCard order={detail.data} />;
}

function OrderCard({ order }: { order: PurchaseOrderDetail }) {
  const navigate = useNavigate();
  const settings = useSettings();
  const user = useCurrentUser();
  const receive = useReceivePurchaseOrder();
  const remove = useDeletePurchaseOrder();
  const [editorOpen, setEditorOpen] = useState(false);
  // Filled from the order when first shown; afterwards it holds what was typed or saved.
  const [editor, setEditor] = useState<EditorState | null>(null);
  const [printing, setPrinting] = useState(false);
  const [locations, setLocations] = useState<Record<number, FulfillmentLocation>>({});
  const accounts = receivingAccounts(settings.data);
  const notReady = settings.data !== undefined && accounts === null;
  const draft = order.status === "draft";

  const receiveOrder = () => {
    if (accounts === null) return;
    receive.mutate({
      po_id: order.id,
      entry_date: postingDate(),
      ap_account_id: accounts.apAccountId,
      inventory_account_id: accounts.inventoryAccountId,
      created_by: user?.id ?? 0,
      item_locations: receiveLocations(order.items, locations),
    });
  };

  const deleteDraft = async () => {
    if (!(await confirmAsk("Delete this draft purchase order? This cannot be undone."))) return;
    remove.mutate(order.id, { onSuccess: () => void navigate("/purchase-orders") });
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-6 pt-6">
        <Link to="/purchase-orders" className="flex w-fit items-center gap-2 text-sm text-muted-foreground hover:text-foreground">
          <span className="flex size-8 items-center justify-center rounded-full border">
            <ArrowLeft aria-hidden="true" className="size-4" />
          </span>
          Back to Purchase Orders
        </Link>

        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">{`PO #${order.id} — ${order.supplier_name}`}</h1>
            <p className="text-sm text-muted-foreground">{order.order_date}</p>
          </div>
          <div className="flex items-center gap-2">
            <Button variant="outline" size="sm" onClick={() => setPrinting(true)}>
              <Printer aria-hidden="true" />
              Print
            </Button>
            <StatusBadge status={order.status} />
          </div>
        </div>

        {draft && (
          <div className="flex flex-col gap-2">
            <div className="flex flex-wrap gap-2">
              <Button variant="outline" onClick={() => setEditorOpen(true)}>
                <Pencil aria-hidden="true" />
                Edit order
              </Button>
              <Button variant="destructive" disabled={remove.isPending} onClick={() => void deleteDraft()}>
                <Trash2 aria-hidden="true" />
                {remove.isPending ? "Deleting…" : "Delete draft"}
              </Button>
            </div>
            {remove.error && <Refusal text={failureText(remove.error)} />}
          </div>
        )}
        {draft && notReady && <ReceivingNotice />}

        <Table>
          <TableHeader>
            <TableRow>
              <TableHead>Product</TableHead>
              <TableHead className="text-right">Qty</TableHead>
              <TableHead className="text-right">Unit Cost</TableHead>
              <TableHead className="text-right">Line Total</TableHead>
              {draft && <TableHead className="text-right">Receive into</TableHead>}
            </TableRow>
          </TableHeader>
          <TableBody>
            {order.items.map((item) => (
              <TableRow key={item.id}>
                <TableCell className="font-medium">{item.product_name}</TableCell>
                <TableCell className="text-right tabular-nums">{item.qty}</TableCell>
                <TableCell className="text-right tabular-nums">{formatMoney(item.unit_cost_cents)}</TableCell>
                <TableCell className="text-right tabular-nums">{formatMoney(stockValueCents(item.unit_cost_cents, item.qty))}</TableCell>
                {draft && (
                  <TableCell className="text-right">
                    <PlaceToggle
                      label={item.product_name}
                      value={locations[item.id] ?? "store"}
                      onChange={(place) => setLocations((current) => ({ ...current, [item.id]: place }))}
                    />
                  </TableCell>
                )}
              </TableRow>
            ))}
          </TableBody>
          <TableFooter>
            <TableRow>
              <TableCell colSpan={3} className="font-semibold">
                Total
              </TableCell>
              <TableCell className="text-right font-semibold tabular-nums">{formatMoney(order.total_cents)}</TableCell>
              {draft && <TableCell />}
            </TableRow>
          </TableFooter>
        </Table>

        {receive.error && <Refusal text={failureText(receive.error)} />}
        {draft && (
          <div>
            <Button disabled={receive.isPending || accounts === null} onClick={receiveOrder}>
              {receive.isPending ? "Receiving…" : "Receive this order"}
            </Button>
          </div>
        )}

        {order.returns.length > 0 && <ReturnHistory order={order} />}
        {order.status === "received" && <ReturnToSupplier order={order} />}
      </CardContent>

      {draft && (
        <OrderEditor
          open={editorOpen}
          onOpenChange={setEditorOpen}
          state={editor ?? editorOf(order)}
          onStateChange={setEditor}
          editing={{ id: order.id, orderDate: order.order_date }}
          newOrderDate={() => postingDate()}
        />
      )}
      <PrintPurchaseOrderDialog order={order} open={printing} onOpenChange={setPrinting} />
    </Card>
  );
}

const PLACES: readonly { value: FulfillmentLocation; label: string }[] = [
  { value: "store", label: "Store" },
  { value: "warehouse", label: "Warehouse" },
];

function PlaceToggle({
  label,
  value,
  onChange,
}: {
  label: string;
  value: FulfillmentLocation;
  onChange: (place: FulfillmentLocation) => void;
}) {
  return (
    <div role="group" aria-label={`Receive ${label} into`} className="inline-flex overflow-hidden rounded-md border">
      {PLACES.map((place) => (
        <button
          key={place.value}
          type="button"
          aria-pressed={value === place.value}
          onClick={() => onChange(place.value)}
          className={cn(
            "px-3 py-1 text-xs font-medium transition-colors",
            value === place.value ? "bg-primary text-primary-foreground" : "hover:bg-accent",
          )}
        >
          {place.label}
        </button>
      ))}
    </div>
  );
}

function ReturnHistory({ order }: { order: PurchaseOrderDetail }) {
  return (
    <div className="flex flex-col gap-3">
      <h2 className="text-lg font-semibold">Return History</h2>
      {order.returns.map((entry) => (
        <div key={entry.id} className="rounded-md border p-3 text-sm">
          <div className="flex items-start justify-between gap-2">
            <p className="font-medium">
              {entry.return_date}
              {entry.reason ? ` — "${entry.reason}"` : ""}
            </p>
            {entry.journal_entry_id !== null && (
              <Link to={`/journal/${entry.journal_entry_id}`} className={buttonClasses("outline", "sm")}>
                View journal entry
              </Link>
            )}
          </div>
          <ul className="mt-2 text-muted-foreground">
            {entry.items.map((item, index) => (
              <li key={index}>{`${item.qty} × ${item.product_name}`}</li>
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}

function ReturnToSupplier({ order }: { order: PurchaseOrderDetail }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const giveBack = useReturnToSupplier();
  const [typed, setTyped] = useState<Record<number, string>>({});
  const [reason, setReason] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const accounts = receivingAccounts(settings.data);
  const lines = returnLines(order.items, typed);
  // An unreadable box keeps the button on, so pressing it says what is wrong.
  const nothingToReturn = lines.ok && lines.value.length === 0;

  const edit = (itemId: number, text: string) => {
    setTyped((current) => ({ ...current, [itemId]: text }));
    setRefusal(null);
    giveBack.reset();
  };

  const submit = () => {
    if (accounts === null) return;
    if (!lines.ok) {
      setRefusal(lines.message);
      return;
    }
    const trimmed = reason.trim();
    giveBack.mutate(
      {
        purchase_order_id: order.id,
        items: lines.value,
        reason: trimmed === "" ? null : trimmed,
        entry_date: postingDate(),
        ap_account_id: accounts.apAccountId,
        inventory_account_id: accounts.inventoryAccountId,
        created_by: user?.id ?? 0,
      },
      {
        onSuccess: () => {
          setTyped({});
          setReason("");
        },
      },
    );
  };

  const shown = refusal ?? (giveBack.error ? failureText(giveBack.error) : null);

  return (
    <section aria-labelledby="return-to-supplier" className="flex flex-col gap-3 rounded-md border p-4">
      <h2 id="return-to-supplier" className="text-lg font-semibold">
        Return to supplier
      </h2>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Item</TableHead>
            <TableHead className="text-right">Received</TableHead>
            <TableHead className="text-right">Already returned</TableHead>
            <TableHead className="text-right">Return qty</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {order.items.map((item) => (
            <TableRow key={item.id}>
              <TableCell className="font-medium">{item.product_name}</TableCell>
              <TableCell className="text-right tabular-nums">{item.qty}</TableCell>
              <TableCell className="text-right text-muted-foreground tabular-nums">{item.returned_qty}</TableCell>
              <TableCell className="text-right">
                {item.qty - item.returned_qty > 0 ? (
                  <Input
                    aria-label={`Return qty of ${item.product_name}`}
                    inputMode="numeric"
                    placeholder="0"
                    className="ml-auto h-8 w-20 text-right"
                    value={typed[item.id] ?? ""}
                    onChange={(event) => edit(item.id, event.target.value)}
                  />
                ) : (
                  <span className="text-muted-foreground">fully returned</span>
                )}
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
      <Input
        aria-label="Reason"
        placeholder="Reason (optional)"
        value={reason}
        onChange={(event) => {
          setReason(event.target.value);
          setRefusal(null);
          giveBack.reset();
        }}
      />
      <Refusal text={shown} />
      <div>
        <Button disabled={giveBack.isPending || accounts === null || nothingToReturn} onClick={submit}>
          {giveBack.isPending ? "Processing…" : "Return to supplier"}
        </Button>
      </div>
    </section>
  );
}
