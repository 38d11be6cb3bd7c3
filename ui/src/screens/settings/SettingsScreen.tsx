// The Settings screen: the business settings in one working copy that the
// General, Accounts, Inventory and Tax tabs edit and any of their Save
// buttons sends, and this device's display preferences.
import * as Tabs from "@radix-ui/react-tabs";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import {
  Building2,
  DatabaseBackup,
  FileText,
  Info,
  Landmark,
  Network,
  Package,
  Percent,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useState } from "react";

import { LoadFailure } from "../../components/ui/load-failure";
import { failureText } from "../../gate/errorText";
import { currentTerminalRole, loadTerminalRole, type TerminalRole } from "../../lib/command";
import { invoke, mayRun, type Account, type AppSettings } from "../../lib/commands";
import { queryKeys } from "../../lib/queryClient";
import {
  mergeChangedSettings,
  primaryLogoAddress,
  settingsQuery,
  useSaveSettings,
  useSettings,
} from "../../lib/settings";
import { cn } from "../../lib/utils";
import { useCurrentUser } from "../../session/currentUser";
import { AboutTab } from "./AboutTab";
import { AccountsTab } from "./AccountsTab";
import { BackupTab } from "./BackupTab";
import { withDefaultAccountsOf } from "./fields";
import { GeneralTab } from "./GeneralTab";
import { InventoryTab } from "./InventoryTab";
import { NetworkTab } from "./NetworkTab";
import { type SaveControl, type TabProps } from "./parts";
import { ReportTab } from "./ReportTab";
import { TaxTab } from "./TaxTab";

type TabId = "general" | "accounts" | "inventory" | "tax" | "network" | "backup" | "report" | "aboutus";

const TABS: readonly { id: TabId; label: string; icon: LucideIcon; primaryOnly?: true }[] = [
  { id: "general", label: "General", icon: Building2 },
  { id: "accounts", label: "Accounts", icon: Landmark },
  { id: "inventory", label: "Inventory", icon: Package },
  { id: "tax", label: "Tax", icon: Percent },
  { id: "network", label: "Local Network", icon: Network },
  { id: "backup", label: "Backup", icon: DatabaseBackup, primaryOnly: true },
  { id: "report", label: "Report", icon: FileText },
  { id: "aboutus", label: "About us", icon: Info },
];

// How long "Saved" stays beside Save after a save went through.
const SAVED_SHOWN_MS = 2000;

export function SettingsScreen() {
  const settings = useSettings();
  const accounts = useQuery({ queryKey: queryKeys.accounts, queryFn: () => invoke("list_accounts") });

  let body;
  // The working copy is taken from a read made for this screen, not from
  // what the header cached earlier: another terminal may have changed it.
  if (settings.data && settings.isFetchedAfterMount && accounts.data) {
    body = <SettingsEditor loaded={settings.data} accounts={accounts.data} />;
  } else if ((settings.isError && !settings.data) || (accounts.isError && !accounts.data)) {
    const failed = settings.isError ? settings : accounts;
    body = (
      <LoadFailure
        error={failureText(failed.error)}
        onRetry={() => {
          if (settings.isError) void settings.refetch();
          if (accounts.isError) void accounts.refetch();
        }}
      />
    );
  } else {
    body = <p className="text-sm text-muted-foreground">Loading…</p>;
  }

  return (
    <div className="flex flex-col gap-6">
      <h1 className="text-2xl font-semibold tracking-tight">Settings</h1>
      {body}
    </div>
  );
}

// The settings as this screen took them (what a save compares against) and
// as the user has left them.
interface WorkingCopy {
  base: AppSettings;
  working: AppSettings;
}

function SettingsEditor({ loaded, accounts }: { loaded: AppSettings; accounts: Account[] }) {
  const client = useQueryClient();
  const user = useCurrentUser();
  const [copy, setCopy] = useState<WorkingCopy>(() => ({ base: loaded, working: loaded }));
  const [tab, setTab] = useState<TabId>("general");
  const [terminal, setTerminal] = useState<TerminalRole | null>(currentTerminalRole);

  const change = (patch: Partial<AppSettings>) =>
    setCopy((current) => ({ ...current, working: { ...current.working, ...patch } }));

  // The settings as stored now, after a button of this screen changed them.
  const reloadSettings = () => client.fetchQuery({ ...settingsQuery, staleTime: 0 });

  const update = useSaveSettings();
  const mayEdit = mayRun("update_settings", user?.role);
  // Counts successful saves; each one shows "Saved" for two seconds afresh.
  const [savedCount, setSavedCount] = useState(0);
  useEffect(() => {
    if (savedCount === 0) return;
    const timer = setTimeout(() => setSavedCount(0), SAVED_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [savedCount]);
  const save: SaveControl = {
    allowed: mayEdit,
    pending: update.isPending,
    error: update.error ? failureText(update.error) : null,
    saved: savedCount > 0,
    onSave: () => {
      const sent = copy;
      setSavedCount(0);
      update.mutate(
        { base: sent.base, edited: sent.working },
        {
          // What was stored becomes the new starting point; an edit made
          // while the save ran stays in the working copy.
          onSuccess: (stored) => {
            setCopy((current) => ({
              base: stored,
              working: mergeChangedSettings(stored, sent.working, current.working),
            }));
            setSavedCount((count) => count + 1);
          },
        },
      );
    },
  };

  const seed = useMutation({
    mutationFn: async () => {
      await invoke("seed_default_chart_of_accounts");
      await client.invalidateQueries({ queryKey: queryKeys.accounts });
      return reloadSettings();
    },
    // The pickers show what the seeding filled in or found.
    onSuccess: (reloaded) =>
      setCopy((current) => ({
        base: withDefaultAccountsOf(current.base, reloaded),
        working: withDefaultAccountsOf(current.working, reloaded),
      })),
  });

  const logo = useMutation({
    mutationFn: async () => {
      await invoke("set_business_logo");
      return reloadSettings();
    },
    // A later save keeps the new logo.
    onSuccess: (reloaded) =>
      setCopy((current) => ({
        base: { ...current.base, logo_path: reloaded.logo_path },
        working: { ...current.working, logo_path: reloaded.logo_path },
      })),
  });

  // The General tab reads the terminal's role each time it opens: the logo's
  // address and what a secondary is offered depend on it.
  useEffect(() => {
    if (tab !== "general") return;
    let current = true;
    loadTerminalRole().then(
      (role) => current && setTerminal(role),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [tab]);

  const terminalRole = terminal?.role;
  const tabProps: TabProps = { working: copy.working, change, save };
  const tabs = TABS.filter(
    (entry) =>
      (!entry.primaryOnly || terminalRole !== "secondary") &&
      (entry.id !== "backup" || mayRun("list_backups", user?.role, terminalRole)),
  );

  return (
    <Tabs.Root
      orientation="vertical"
      value={tab}
      onValueChange={(value) => setTab(value as TabId)}
      className="flex flex-col gap-6 md:flex-row md:items-start"
    >
      <Tabs.List aria-label="Settings" className="flex shrink-0 flex-row flex-wrap gap-1 md:w-52 md:flex-col">
        {tabs.map(({ id, label, icon: Icon }) => (
          <Tabs.Trigger
            key={id}
            value={id}
            className={cn(
              "flex items-center gap-2 rounded-md px-3 py-2 text-left text-sm font-medium transition-colors outline-none",
              "text-muted-foreground hover:bg-accent hover:text-accent-foreground focus-visible:ring-[3px] focus-visible:ring-ring/50",
              "data-[state=active]:bg-primary data-[state=active]:text-primary-foreground",
            )}
          >
            <Icon className="size-4" />
            {label}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      <div className="flex min-w-0 flex-1 flex-col gap-6 md:max-w-3xl">
        {!mayEdit && (
          <p className="text-sm text-muted-foreground">Only an owner can change the business settings.</p>
        )}
        <Tabs.Content value="general" className="flex flex-col gap-6 outline-none">
          <GeneralTab
            {...tabProps}
            logo={{
              address: primaryLogoAddress(copy.working, terminal),
              upload:
                mayRun("set_business_logo", user?.role, terminalRole)
                  ? {
                      pending: logo.isPending,
                      error: logo.error ? failureText(logo.error) : null,
                      onUpload: () => logo.mutate(),
                    }
                  : undefined,
            }}
          />
        </Tabs.Content>
        <Tabs.Content value="accounts" className="outline-none">
          <AccountsTab
            {...tabProps}
            accounts={accounts}
            seed={
              mayRun("seed_default_chart_of_accounts", user?.role, terminalRole)
                ? {
                    pending: seed.isPending,
                    error: seed.error ? failureText(seed.error) : null,
                    onSeed: () => seed.mutate(),
                  }
                : undefined
            }
          />
        </Tabs.Content>
        <Tabs.Content value="inventory" className="outline-none">
          <InventoryTab {...tabProps} />
        </Tabs.Content>
        <Tabs.Content value="tax" className="outline-none">
          <TaxTab {...tabProps} accounts={accounts} />
        </Tabs.Content>
        <Tabs.Content value="network" className="outline-none">
          <NetworkTab terminal={terminalRole} />
        </Tabs.Content>
        <Tabs.Content value="backup" className="outline-none">
          <BackupTab role={user?.role} />
        </Tabs.Content>
        <Tabs.Content value="report" className="outline-none">
          <ReportTab />
        </Tabs.Content>
        <Tabs.Content value="aboutus" className="outline-none">
          <AboutTab />
        </Tabs.Content>
      </div>
    </Tabs.Root>
  );
}
