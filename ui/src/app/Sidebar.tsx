// The main layout's column of circular icon buttons: the "Manage" menu of the
// trading screens and the direct entries. Collapsed it shows icons only;
// expanded, and as the narrow window's panel, each icon has its title.
import { Store } from "lucide-react";
import { Link, useLocation } from "react-router";

import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "../components/ui/dropdown-menu";
import { cn } from "../lib/utils";
import { isEntryActive, type NavEntry } from "./navigation";

const circle = "flex size-12 shrink-0 items-center justify-center rounded-full [&_svg]:size-5";
const shades = (active: boolean) =>
  active ? "bg-primary text-primary-foreground" : "text-muted-foreground group-hover:bg-accent group-hover:text-accent-foreground";

export function Sidebar({
  manage,
  direct,
  withTitles,
}: {
  manage: readonly NavEntry[];
  direct: readonly NavEntry[];
  withTitles: boolean;
}) {
  const { pathname } = useLocation();
  const manageActive = manage.some((entry) => isEntryActive(entry.path, pathname));

  const row = cn("group flex items-center gap-3 rounded-full outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50", withTitles && "w-full pr-4");

  return (
    <nav aria-label="Sidebar" className={cn("flex flex-col gap-2", withTitles ? "items-stretch" : "items-center")}>
      {manage.length > 0 && (
        <DropdownMenu>
          <DropdownMenuTrigger title="Manage" className={row} data-active={manageActive}>
            <span className={cn(circle, shades(manageActive))}>
              <Store aria-hidden="true" />
            </span>
            {withTitles ? <span className="text-sm font-medium">Manage</span> : <span className="sr-only">Manage</span>}
          </DropdownMenuTrigger>
          <DropdownMenuContent side="right" align="start" className="w-48">
            {manage.map((entry) => {
              const active = isEntryActive(entry.path, pathname);
              const Icon = entry.icon;
              return (
                <DropdownMenuItem key={entry.path} asChild>
                  <Link
                    to={entry.path}
                    aria-current={active ? "page" : undefined}
                    className={cn(active && "font-medium text-primary")}
                  >
                    <Icon aria-hidden="true" className={cn(active && "text-primary")} />
                    {entry.title}
                  </Link>
                </DropdownMenuItem>
              );
            })}
          </DropdownMenuContent>
        </DropdownMenu>
      )}

      {direct.map((entry) => {
        const active = isEntryActive(entry.path, pathname);
        const Icon = entry.icon;
        return (
          <Link
            key={entry.path}
            to={entry.path}
            title={entry.title}
            aria-current={active ? "page" : undefined}
            className={row}
          >
            <span className={cn(circle, shades(active))}>
              <Icon aria-hidden="true" />
            </span>
            {withTitles ? (
              <span className="text-sm font-medium">{entry.title}</span>
            ) : (
              <span className="sr-only">{entry.title}</span>
            )}
          </Link>
        );
      })}
    </nav>
  );
}
