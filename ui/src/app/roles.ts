// How the user menu shows each role: its badge colours and icon.
import { Calculator, Crown, ShoppingCart, User, type LucideIcon } from "lucide-react";

import type { Role } from "../lib/commands";

interface RoleLook {
  badge: string;
  icon: LucideIcon;
}

const LOOKS: Record<Role, RoleLook> = {
  owner: { badge: "bg-amber-100 text-amber-800", icon: Crown },
  bookkeeper: { badge: "bg-blue-100 text-blue-700", icon: Calculator },
  cashier: { badge: "bg-emerald-100 text-emerald-800", icon: ShoppingCart },
};

const OTHER: RoleLook = { badge: "bg-muted text-muted-foreground", icon: User };

export function roleLook(role: string | null | undefined): RoleLook {
  return role != null && Object.hasOwn(LOOKS, role) ? LOOKS[role as Role] : OTHER;
}

// "cashier" shows as "Cashier".
export function roleLabel(role: string | null | undefined): string {
  return role ? role.charAt(0).toUpperCase() + role.slice(1) : "";
}
