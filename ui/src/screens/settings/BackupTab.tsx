// The Backup tab: a backup made on demand, the backups the program keeps with
// a copy of each saved where the user chooses, and a restore of the whole
// database from a chosen file after a confirmation, then a restart.
import { useMutation, useQuery, useQueryClient, type UseQueryResult } from "@tanstack/react-query";
import { useState } from "react";

import { Button } from "../../components/ui/button";
import { LoadFailure } from "../../components/ui/load-failure";
import { failureText } from "../../gate/errorText";
import { invoke, mayRun, type BackupInfo, type Role } from "../../lib/commands";
import { formatFileSize, formatLocalDateTime } from "../../lib/format";
import { queryKeys } from "../../lib/queryClient";
import { alertMessage } from "../../lib/shell";
import { ErrorText, Section } from "./parts";

export function BackupTab({ role }: { role: Role | null | undefined }) {
  const client = useQueryClient();
  const backups = useQuery({ queryKey: queryKeys.backups, queryFn: () => invoke("list_backups") });
  const [chosen, setChosen] = useState<string | null>(null);
  const [chooseError, setChooseError] = useState<string | null>(null);

  const backUp = useMutation({
    mutationFn: () => invoke("create_backup_now"),
    onSuccess: () => client.invalidateQueries({ queryKey: queryKeys.backups }),
  });
  const choose = useMutation({
    mutationFn: () => invoke("pick_restore_file"),
    onMutate: () => setChooseError(null),
    onSuccess: (path) => {
      // A cancelled dialog changes nothing.
      if (path !== null) setChosen(path);
    },
    onError: (failure) => setChooseError(failureText(failure)),
  });
  const restore = useMutation({
    mutationFn: (sourcePath: string) => invoke("restore_backup_and_relaunch", { sourcePath }),
  });

  const mayBackUp = mayRun("create_backup_now", role);
  const mayExport = mayRun("export_backup", role);

  async function exportCopy(fileName: string) {
    try {
      await invoke("export_backup", { fileName });
    } catch (failure) {
      await alertMessage(failureText(failure));
    }
  }

  return (
    <Section title="Backup and restore">
      {mayBackUp && (
        <div>
          <Button onClick={() => backUp.mutate()} disabled={backUp.isPending}>
            {backUp.isPending ? "Backing up…" : "Back up now"}
          </Button>
        </div>
      )}

      <div className="flex flex-col gap-3 rounded-md border border-amber-300 bg-amber-50 p-4 text-amber-950 dark:border-amber-700 dark:bg-amber-950/30 dark:text-amber-100">
        <h3 className="text-sm font-semibold">Restore from a backup</h3>
        <p className="text-sm">
          This replaces everything currently in the app with the backup you choose. The app will close and reopen.
        </p>
        {chooseError && <ErrorText>{chooseError}</ErrorText>}
        {restore.error && <ErrorText>{failureText(restore.error)}</ErrorText>}
        <div>
          <Button variant="outline" onClick={() => choose.mutate()} disabled={choose.isPending || restore.isPending}>
            Choose a backup file…
          </Button>
        </div>
      </div>

      {backUp.error && <ErrorText>{failureText(backUp.error)}</ErrorText>}

      {chosen !== null && (
        <div
          role="group"
          aria-label="Confirm the restore"
          className="flex flex-col gap-3 rounded-md border border-destructive p-4"
        >
          <p className="text-sm">
            Restore this file and restart the app now? Everything currently saved will be replaced. This cannot be
            undone from inside the app.
          </p>
          <div className="flex gap-2">
            <Button
              variant="destructive"
              size="sm"
              onClick={() => restore.mutate(chosen)}
              disabled={restore.isPending}
            >
              {restore.isPending ? "Restoring…" : "Yes, restore and restart"}
            </Button>
            <Button
              variant="outline"
              size="sm"
              onClick={() => {
                setChosen(null);
                restore.reset();
              }}
              disabled={restore.isPending}
            >
              Cancel
            </Button>
          </div>
        </div>
      )}

      <BackupList
        backups={backups}
        onExport={mayExport ? (fileName) => void exportCopy(fileName) : undefined}
      />
    </Section>
  );
}

function BackupList({
  backups,
  onExport,
}: {
  backups: UseQueryResult<BackupInfo[]>;
  onExport?: (fileName: string) => void;
}) {
  // A list that could not be read is shown as such, never as no backups.
  if (backups.isError && !backups.data) {
    return <LoadFailure error={failureText(backups.error)} onRetry={() => void backups.refetch()} />;
  }
  if (!backups.data) return <p className="text-sm text-muted-foreground">Loading…</p>;
  return (
    <ul aria-label="Backups" className="divide-y rounded-md border">
      {backups.data.length === 0 && <li className="p-3 text-sm text-muted-foreground">No backups yet.</li>}
      {backups.data.map((backup) => (
        <li key={backup.file_name} className="flex items-center justify-between gap-4 p-3">
          <div className="flex min-w-0 flex-col">
            <span className="text-sm font-medium">{formatLocalDateTime(backup.created_at)}</span>
            <span className="text-sm text-muted-foreground">{formatFileSize(backup.size_bytes)}</span>
          </div>
          {onExport && (
            <Button variant="outline" size="sm" onClick={() => onExport(backup.file_name)}>
              Export a copy…
            </Button>
          )}
        </li>
      ))}
    </ul>
  );
}
