// The settings query and update every screen shares, and where the business
// logo is shown from.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import { mergeChangedFields } from "./changedFields";
import { currentTerminalRole, type TerminalRole } from "./command";
import { invoke, type AppSettings } from "./commands";
import { queryKeys } from "./queryClient";
import { convertFileSrc } from "./shell";

// Also for a screen that must wait for the settings as stored now.
export const settingsQuery = { queryKey: queryKeys.settings, queryFn: () => invoke("get_settings") };

export function useSettings() {
  return useQuery(settingsQuery);
}

// The fields of `edited` that differ from `base`, laid over the settings as
// stored now: a save sends back what another terminal changed meanwhile
// instead of the copy this screen loaded.
export function mergeChangedSettings(stored: AppSettings, base: AppSettings, edited: AppSettings): AppSettings {
  return mergeChangedFields(stored, base, edited);
}

export interface SettingsChange {
  // The settings as the screen loaded them, and as the user left them.
  base: AppSettings;
  edited: AppSettings;
}

// Re-reads the stored settings, applies only the changed fields and saves
// the whole record; on success every reader of ["settings"] reads again.
export async function saveSettingsChange({ base, edited }: SettingsChange): Promise<AppSettings> {
  const stored = await invoke("get_settings");
  const merged = mergeChangedSettings(stored, base, edited);
  await invoke("update_settings", { settings: merged });
  return merged;
}

export function useSaveSettings() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: saveSettingsChange,
    onSuccess: () => client.invalidateQueries({ queryKey: queryKeys.settings }),
  });
}

// Where a screen shows the business logo: on a secondary the primary's
// /logo, on a primary the stored copy through the window's asset scheme;
// null when there is none to show.
export function primaryLogoAddress(
  settings: Pick<AppSettings, "logo_path"> | undefined,
  role: TerminalRole | null = currentTerminalRole(),
): string | null {
  if (role?.role === "secondary") return `http://${role.primary_ip}:${role.primary_port}/logo`;
  const path = settings?.logo_path;
  return path ? convertFileSrc(path) : null;
}

// The tax's name as the shop set it, "Tax" when it has none.
export function taxLabel(settings: Pick<AppSettings, "tax_label"> | undefined): string {
  const label = settings?.tax_label?.trim();
  return label ? label : "Tax";
}
