// How every printed document is printed: the receipt, the refund receipt,
// the invoice and the purchase order.
//
//   <PrintableDocument kind="receipt" documentId={saleId} actions={...}>
//     <BusinessHeader /> ...the document's body...
//   </PrintableDocument>
//
// shows the body in a bordered box with a "Print" button (and the caller's
// actions) under it, and keeps a second copy of the body attached to the page
// body under the kind's print-area id. Only that copy prints: the style
// sheet's print rules hide everything else. `printWithTitle` is the print
// itself, for a caller with a button of its own.
import { Printer } from "lucide-react";
import { useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

import { Button } from "../components/ui/button";
import { failureText } from "../gate/errorText";
import { useSettings } from "../lib/settings";
import { cn } from "../lib/utils";
import { TerminalRoleProvider } from "../app/terminalRole";

export type PrintKind = "receipt" | "refund" | "invoice" | "purchaseOrder";

interface PrintLayout {
  // Named in index.css's print rules.
  areaId: string;
  titlePrefix: string;
  look: string;
}

export const PRINT_LAYOUTS: Record<PrintKind, PrintLayout> = {
  receipt: { areaId: "receipt-print-area", titlePrefix: "Receipt-", look: "font-mono text-sm p-4" },
  refund: { areaId: "refund-print-area", titlePrefix: "Refund-", look: "font-mono text-sm p-4" },
  invoice: { areaId: "invoice-print-area", titlePrefix: "Invoice-", look: "text-sm p-6" },
  purchaseOrder: { areaId: "po-print-area", titlePrefix: "PO-", look: "text-sm p-6" },
};

export function printTitle(kind: PrintKind, documentId: number | string): string {
  return PRINT_LAYOUTS[kind].titlePrefix + String(documentId);
}

// The page title names the saved or printed file, so it is the document's
// while the print dialog runs, and the page's own again afterwards, also
// when printing fails.
export function printWithTitle(title: string): void {
  const kept = document.title;
  document.title = title;
  try {
    window.print();
  } finally {
    document.title = kept;
  }
}

export interface PrintableDocumentProps {
  kind: PrintKind;
  documentId: number | string;
  children: ReactNode;
  // Buttons after "Print", which never print.
  actions?: ReactNode;
  className?: string;
  // In a box of fixed height the body scrolls and the buttons stay in view.
  scrollBody?: boolean;
}

export function PrintableDocument({
  kind,
  documentId,
  children,
  actions,
  className,
  scrollBody = false,
}: PrintableDocumentProps) {
  const layout = PRINT_LAYOUTS[kind];
  // The header's name and details come from the settings: a document printed
  // without them would go out under "Your Business Name".
  const settings = useSettings();
  const [refused, setRefused] = useState(false);
  const headerUnread = settings.data === undefined;
  const print = () => {
    setRefused(headerUnread);
    if (!headerUnread) printWithTitle(printTitle(kind, documentId));
  };
  // One fresh read of the terminal's role for both copies' headers.
  return (
    <TerminalRoleProvider>
      <div className={cn("flex flex-col gap-3", scrollBody && "min-h-0", className)}>
        <div
          className={cn("rounded-lg border bg-background", scrollBody && "min-h-0 overflow-y-auto", layout.look)}
          data-document={kind}
        >
          {children}
        </div>
        {refused && headerUnread && settings.isError && (
          <div role="alert" className={cn("flex flex-wrap items-center gap-2 text-sm print:hidden", scrollBody && "shrink-0")}>
            <span className="text-destructive">{failureText(settings.error)}</span>
            <Button variant="outline" size="sm" onClick={() => void settings.refetch()}>
              Try again
            </Button>
          </div>
        )}
        <div className={cn("flex flex-wrap gap-2 print:hidden", scrollBody && "shrink-0 pb-1")}>
          <Button variant="outline" disabled={headerUnread && !settings.isError} onClick={print}>
            <Printer aria-hidden="true" />
            Print
          </Button>
          {actions}
        </div>
      </div>
      {createPortal(
        <div id={layout.areaId} className={cn("hidden bg-white text-black print:block", layout.look)}>
          {children}
        </div>,
        document.body,
      )}
    </TerminalRoleProvider>
  );
}
