// The main layout around every screen but the register: the header with the
// business, the bookkeeping tabs, "POS Mode" and the user menu; the sidebar;
// and the current screen.
import { Monitor, PanelLeft, Store } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Link, Outlet, useLocation } from "react-router";

import { LogoCircle } from "../components/LogoCircle";
import { Button } from "../components/ui/button";
import { mayRun, type CommandName } from "../lib/commands";
import { primaryLogoAddress, useSettings } from "../lib/settings";
import { cn } from "../lib/utils";
import { useCurrentUser } from "../session/currentUser";
import { DIRECT_ENTRIES, HEADER_TABS, isTabActive, MANAGE_ENTRIES } from "./navigation";
import { Sidebar } from "./Sidebar";
import { TerminalRoleProvider, useTerminalRole } from "./terminalRole";
import { UserMenu } from "./UserMenu";

// Below this width the sidebar leaves the layout and opens as a panel.
const NARROW_QUERY = "(max-width: 767px)";

export function MainLayout({ commandOf }: { commandOf: (path: string) => CommandName | undefined }) {
  return (
    <TerminalRoleProvider>
      <MainFrame commandOf={commandOf} />
    </TerminalRoleProvider>
  );
}

function MainFrame({ commandOf }: { commandOf: (path: string) => CommandName | undefined }) {
  const user = useCurrentUser();
  const terminal = useTerminalRole();
  const { pathname } = useLocation();
  const narrow = useMediaQuery(NARROW_QUERY);
  // Every page load starts collapsed; nothing keeps the choice.
  const [expanded, setExpanded] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);

  // Navigation offers what the signed-in role may run.
  const offered = (path: string) => {
    const command = commandOf(path);
    return command !== undefined && mayRun(command, user?.role, terminal?.role);
  };
  const tabs = HEADER_TABS.filter((tab) => offered(tab.path));
  const manage = MANAGE_ENTRIES.filter((entry) => offered(entry.path));
  const direct = DIRECT_ENTRIES.filter((entry) => offered(entry.path));

  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      if (event.key.toLowerCase() !== "b") return;
      // The browser's own Ctrl+B (bookmarks, bold) must not run as well.
      event.preventDefault();
      if (window.matchMedia(NARROW_QUERY).matches) setPanelOpen((open) => !open);
      else setExpanded((wide) => !wide);
    }
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  // Following a link from the panel closes it.
  useEffect(() => setPanelOpen(false), [pathname]);

  return (
    <div className="min-h-screen bg-main-background">
      <Header tabs={tabs} onOpenPanel={narrow ? () => setPanelOpen(true) : undefined} />
      <div className="flex">
        {!narrow && (
          <aside
            data-state={expanded ? "expanded" : "collapsed"}
            // Collapsed, the column leaves room beside its 48-pixel circles for
            // its border and a focus ring; it never scrolls sideways, not even
            // while its width changes.
            className={cn(
              "sticky top-20 h-[calc(100vh-5rem)] shrink-0 overflow-x-hidden overflow-y-auto border-r bg-background py-4 transition-[width]",
              expanded ? "w-64 px-3" : "w-16",
            )}
          >
            <Sidebar manage={manage} direct={direct} withTitles={expanded} />
          </aside>
        )}
        {narrow && (
          <SidebarPanel open={panelOpen} onClose={() => setPanelOpen(false)}>
            <Sidebar manage={manage} direct={direct} withTitles />
          </SidebarPanel>
        )}
        <main className="min-w-0 flex-1 p-6">
          <Outlet />
        </main>
      </div>
    </div>
  );
}

function Header({
  tabs,
  onOpenPanel,
}: {
  tabs: readonly { label: string; path: string }[];
  // Only on a narrow window, where the sidebar is a panel: a touch screen has no Ctrl+B.
  onOpenPanel?: () => void;
}) {
  const settings = useSettings();
  const terminal = useTerminalRole();
  const { pathname } = useLocation();
  const name = settings.data?.business_name?.trim() || "Velmor";
  const logo = primaryLogoAddress(settings.data, terminal);

  return (
    <header className="sticky top-0 z-40 flex h-20 items-center gap-4 border-b bg-background px-4">
      {onOpenPanel && (
        <Button variant="ghost" size="icon" onClick={onOpenPanel} title="Menu">
          <PanelLeft aria-hidden="true" />
          <span className="sr-only">Menu</span>
        </Button>
      )}
      <Link
        to="/"
        className="flex min-w-0 shrink items-center gap-3 rounded-full p-1 pr-4 outline-none hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50"
      >
        <LogoCircle
          address={logo}
          className="size-12"
          fallback={<Store className="size-5 text-muted-foreground" aria-hidden="true" />}
        />
        <span className="min-w-0 truncate text-lg font-bold">{name}</span>
      </Link>

      {tabs.length > 0 && (
        <nav aria-label="Sections" className="no-scrollbar mx-auto flex min-w-0 items-center gap-1 overflow-x-auto">
          {tabs.map((tab) => {
            const active = isTabActive(tab.path, pathname);
            return (
              <Link
                key={tab.path}
                to={tab.path}
                aria-current={active ? "page" : undefined}
                className={cn(
                  "shrink-0 rounded-full px-3 py-2 text-base font-medium transition-colors outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 lg:px-5 lg:text-lg",
                  active ? "bg-primary text-white" : "text-muted-foreground hover:bg-accent hover:text-accent-foreground",
                )}
              >
                {tab.label}
              </Link>
            );
          })}
        </nav>
      )}

      <div className="ml-auto flex shrink-0 items-center gap-3">
        <Button variant="outline" asChild>
          <Link to="/pos">
            <Monitor aria-hidden="true" />
            POS Mode
          </Link>
        </Button>
        <UserMenu />
      </div>
    </header>
  );
}

function SidebarPanel({ open, onClose, children }: { open: boolean; onClose: () => void; children: ReactNode }) {
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [open, onClose]);

  return (
    <>
      {open && <div className="fixed inset-0 z-40 bg-black/30" aria-hidden="true" onClick={onClose} />}
      <aside
        aria-hidden={!open}
        inert={!open}
        data-state={open ? "open" : "closed"}
        className={cn(
          "fixed inset-y-0 left-0 z-50 w-72 overflow-y-auto border-r bg-sidebar p-4 shadow-lg transition-transform",
          open ? "translate-x-0" : "-translate-x-full",
        )}
      >
        {children}
      </aside>
    </>
  );
}

function useMediaQuery(query: string): boolean {
  const [matches, setMatches] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const onChange = () => setMatches(list.matches);
    onChange();
    list.addEventListener("change", onChange);
    return () => list.removeEventListener("change", onChange);
  }, [query]);
  return matches;
}
