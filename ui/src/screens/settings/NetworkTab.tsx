// The Local Network tab: on a primary, this terminal's address, the pairing
// code for a new register and the paired devices with their revocation; on
// a secondary, the form that changes the saved address of its primary.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Check, Copy, Wifi } from "lucide-react";
import { useEffect, useState } from "react";

import { StatusBadge } from "../../components/ui/status-badge";
import { Button } from "../../components/ui/button";
import { LoadFailure } from "../../components/ui/load-failure";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { ConnectionForm } from "../../gate/ConnectionForm";
import { failureText } from "../../gate/errorText";
import type { TerminalRole } from "../../lib/command";
import { invoke, mayRun, type AuthorizedDevice } from "../../lib/commands";
import { POLL_MS, queryKeys } from "../../lib/queryClient";
import { useCurrentUser } from "../../session/currentUser";

export function NetworkTab({ terminal }: { terminal: TerminalRole["role"] | undefined }) {
  return terminal === "secondary" ? <SecondaryConnection /> : <PrimaryNetwork />;
}

// Active devices first, then the revoked ones, each in the reply's order.
export function devicesInTableOrder(devices: readonly AuthorizedDevice[]): AuthorizedDevice[] {
  return [...devices.filter((device) => !device.revoked), ...devices.filter((device) => device.revoked)];
}

export function activeDevicesLine(devices: readonly AuthorizedDevice[]): string {
  const active = devices.filter((device) => !device.revoked).length;
  return `${active} active Secondary Terminal${active === 1 ? "" : "s"}`;
}

function PrimaryNetwork() {
  const user = useCurrentUser();
  const mayPair = mayRun("generate_pairing_code", user?.role);
  const info = useQuery({ queryKey: queryKeys.localNetworkInfo, queryFn: () => invoke("get_local_network_info") });
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(timer);
  }, [copied]);

  const ip = info.data?.ip ?? null;
  const copy = () => {
    if (ip === null) return;
    void navigator.clipboard?.writeText(ip).then(
      () => setCopied(true),
      () => {},
    );
  };

  return (
    <section className="flex flex-col gap-6">
      <div className="space-y-1">
        <h2 className="text-lg font-semibold">Local network</h2>
        <p className="text-sm text-muted-foreground">
          Set this device up as the Primary Terminal for other registers on your network to connect to.
        </p>
      </div>
      <div className="flex items-center gap-4 rounded-lg border p-4" data-testid="network-address">
        <Wifi className="size-6 text-muted-foreground" />
        <div className="flex-1">
          <p className="text-xs text-muted-foreground">This device's address</p>
          {info.isError && !info.data ? (
            // An address that could not be read is not one still on its way.
            <div role="alert" className="flex flex-wrap items-center gap-2 pt-1 text-sm">
              <span className="text-destructive">{failureText(info.error)}</span>
              <Button variant="outline" size="sm" onClick={() => void info.refetch()}>
                Try again
              </Button>
            </div>
          ) : info.data?.server_error ? (
            <ServerNotRunning error={info.data.server_error} />
          ) : (
            <p className="font-mono text-2xl" data-testid="network-address-text">
              {!info.data ? "Loading…" : ip !== null ? `${ip}:${info.data.port}` : "No address found on this network"}
            </p>
          )}
        </div>
        <Button variant="outline" size="sm" disabled={ip === null || !!info.data?.server_error} onClick={copy}>
          {copied ? <Check className="size-4" /> : <Copy className="size-4" />}
          {copied ? "Copied" : "Copy"}
        </Button>
      </div>
      {mayPair ? (
        <>
          <hr />
          <PairingCode />
          <hr />
          <AuthorizedDevices />
        </>
      ) : (
        <p className="text-sm text-muted-foreground">Only an owner can pair new devices and revoke them.</p>
      )}
    </section>
  );
}

// In place of an address that nobody answers.
function ServerNotRunning({ error }: { error: string }) {
  return (
    <div className="space-y-1" role="alert" data-testid="network-server-down">
      <p className="font-semibold text-destructive">Other registers cannot connect to this one</p>
      <p className="text-sm">The network server did not start: {error}</p>
      <p className="text-sm text-muted-foreground">
        Close Velmor and open it again. If this stays, another program on this computer is using port 8420.
      </p>
    </div>
  );
}

function PairingCode() {
  const generate = useMutation({ mutationFn: () => invoke("generate_pairing_code") });
  return (
    <div className="flex flex-col gap-3">
      <div className="space-y-1">
        <h3 className="font-semibold">Pair a new device</h3>
        <p className="text-sm text-muted-foreground">
          On the new device, choose "Connect to a Terminal" and enter this address plus the code below.
        </p>
      </div>
      {generate.data ? (
        <div className="rounded-lg border bg-muted/40 p-4" data-testid="pairing-code-box">
          <p className="text-xs text-muted-foreground">Pairing code — enter this on the new device</p>
          <p className="font-mono text-5xl font-bold tracking-[0.3em]" data-testid="pairing-code">
            {generate.data}
          </p>
          <p className="text-xs text-muted-foreground">Expires as soon as it's used, or when you generate a new one</p>
        </div>
      ) : (
        <div>
          <Button onClick={() => generate.mutate()} disabled={generate.isPending}>
            {generate.isPending ? "Generating…" : "Generate pairing code"}
          </Button>
        </div>
      )}
      {generate.error && <p className="text-sm text-destructive">{failureText(generate.error)}</p>}
    </div>
  );
}

function AuthorizedDevices() {
  const client = useQueryClient();
  const devices = useQuery({
    queryKey: queryKeys.authorizedDevices,
    queryFn: () => invoke("list_authorized_devices"),
    refetchInterval: POLL_MS.authorizedDevices,
  });
  const revoke = useMutation({
    mutationFn: (deviceId: number) => invoke("revoke_authorized_device", { deviceId }),
    onSuccess: () => client.invalidateQueries({ queryKey: queryKeys.authorizedDevices }),
  });

  // A list that could not be read is not shown as no devices.
  if (devices.isError && !devices.data) {
    return (
      <div className="flex flex-col gap-3">
        <h3 className="font-semibold">Authorized devices</h3>
        <LoadFailure error={failureText(devices.error)} onRetry={() => void devices.refetch()} />
      </div>
    );
  }
  const listed = devices.data ?? [];
  const rows = devicesInTableOrder(listed);
  return (
    <div className="flex flex-col gap-3">
      <div className="space-y-1">
        <h3 className="font-semibold">Authorized devices</h3>
        {devices.data && (
          <p className="text-sm text-muted-foreground" data-testid="active-devices">
            {activeDevicesLine(listed)}
          </p>
        )}
      </div>
      <Table data-testid="devices-table">
        <TableHeader>
          <TableRow>
            <TableHead>Device</TableHead>
            <TableHead>Paired</TableHead>
            <TableHead>Status</TableHead>
            <TableHead className="text-right">Action</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {rows.length === 0 ? (
            <TableMessageRow colSpan={4}>{devices.data ? "No devices paired yet." : "Loading…"}</TableMessageRow>
          ) : (
            rows.map((device) => (
              <TableRow key={device.id} data-testid="device-row">
                <TableCell className="font-medium">{device.device_name}</TableCell>
                <TableCell className="text-muted-foreground">{device.created_at}</TableCell>
                <TableCell>
                  <StatusBadge active={!device.revoked}>{device.revoked ? "Revoked" : "Active"}</StatusBadge>
                </TableCell>
                <TableCell className="text-right">
                  {device.revoked ? (
                    <span className="text-muted-foreground">—</span>
                  ) : (
                    <Button
                      variant="outline"
                      size="sm"
                      disabled={revoke.isPending}
                      onClick={() => revoke.mutate(device.id)}
                    >
                      Revoke
                    </Button>
                  )}
                </TableCell>
              </TableRow>
            ))
          )}
        </TableBody>
      </Table>
      {revoke.error && <p className="text-sm text-destructive">{failureText(revoke.error)}</p>}
    </div>
  );
}

function SecondaryConnection() {
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), 2000);
    return () => clearTimeout(timer);
  }, [saved]);
  return (
    <section className="flex flex-col gap-4">
      <div className="space-y-1">
        <h2 className="text-lg font-semibold">Connection</h2>
        <p className="text-sm text-muted-foreground">
          This device connects to a Primary Terminal at the address below. If the Primary's network changes (new
          router, new IP), update it here — no restart needed.
        </p>
      </div>
      <div className="flex items-start gap-4">
        <ConnectionForm variant="full" onSaved={() => setSaved(true)} />
        {saved && (
          <p className="flex items-center gap-1 text-sm text-emerald-700 dark:text-emerald-400">
            <Wifi className="size-4" /> Saved
          </p>
        )}
      </div>
    </section>
  );
}
