// What the main layout's header and sidebar link to, and when an entry shows
// as the current one.
import {
  Bell,
  CircleUser,
  ClipboardList,
  Clock,
  FileText,
  ListTodo,
  Package,
  Settings,
  Truck,
  Users,
  type LucideIcon,
} from "lucide-react";

export interface NavEntry {
  title: string;
  path: string;
  icon: LucideIcon;
}

export const HEADER_TABS: readonly { label: string; path: string }[] = [
  { label: "Overview", path: "/" },
  { label: "Accounts", path: "/accounts" },
  { label: "Journal", path: "/journal" },
  { label: "Report", path: "/report" },
];

export const MANAGE_ENTRIES: readonly NavEntry[] = [
  { title: "Products", path: "/products", icon: Package },
  { title: "Customers", path: "/customers", icon: CircleUser },
  { title: "Invoices", path: "/invoices", icon: FileText },
  { title: "Reconciliation", path: "/reconciliation", icon: ListTodo },
  { title: "Suppliers", path: "/suppliers", icon: Truck },
  { title: "Purchase Orders", path: "/purchase-orders", icon: ClipboardList },
];

export const DIRECT_ENTRIES: readonly NavEntry[] = [
  { title: "Users", path: "/users", icon: Users },
  { title: "Activities", path: "/activites", icon: Clock },
  { title: "Alerts", path: "/alerts", icon: Bell },
  { title: "Settings", path: "/settings", icon: Settings },
];

// A tab is current on its own path and every path under it ("/accounts/12"
// for "Accounts"); "Overview" only on "/" itself, or it would be current
// everywhere.
export function isTabActive(tabPath: string, currentPath: string): boolean {
  if (tabPath === "/") return currentPath === "/";
  return currentPath === tabPath || currentPath.startsWith(tabPath + "/");
}

// The sidebar marks an entry only on its own path: "/invoices/7" is a detail,
// not the list.
export function isEntryActive(entryPath: string, currentPath: string): boolean {
  return samePath(entryPath, currentPath);
}

// "/alerts" and "/alerts/" are one page.
function samePath(a: string, b: string): boolean {
  const trim = (path: string) => (path.length > 1 ? path.replace(/\/+$/, "") : path);
  return trim(a) === trim(b);
}
