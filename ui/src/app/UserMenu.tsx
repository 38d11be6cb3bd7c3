// The signed-in user at the header's right: who and in which role, and the
// two ways out, which are one: sign out and start again at the PIN login.
import { ChevronDown } from "lucide-react";

import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../components/ui/dropdown-menu";
import { cn } from "../lib/utils";
import { signOut, useCurrentUser } from "../session/currentUser";
import { roleLabel, roleLook } from "./roles";

export function UserMenu() {
  const user = useCurrentUser();
  const look = roleLook(user?.role);
  const RoleIcon = look.icon;
  const label = roleLabel(user?.role);

  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        aria-label={user ? `${user.name}, ${label}` : "User menu"}
        className="flex items-center gap-3 rounded-full p-1 pr-3 outline-none hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50 data-[state=open]:bg-accent"
      >
        <span className={cn("flex size-12 shrink-0 items-center justify-center rounded-full", look.badge)}>
          <RoleIcon className="size-5" aria-hidden="true" />
        </span>
        <span className="hidden min-w-0 flex-col items-start text-left leading-tight xl:flex">
          <span className="max-w-48 truncate font-bold">{user?.name}</span>
          <span className="text-sm text-muted-foreground">{label}</span>
        </span>
        <ChevronDown className="size-4 text-muted-foreground" aria-hidden="true" />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-(--radix-dropdown-menu-trigger-width)">
        <DropdownMenuItem onSelect={() => void signOut()}>Switch user</DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem variant="destructive" onSelect={() => void signOut()}>
          Log out
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
