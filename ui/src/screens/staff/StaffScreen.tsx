// Staff accounts: the shop's staff logins, adding one, taking one out of
// service and bringing one back with a new PIN. The program checks every
// rule; the screen only keeps the PIN fields to six digits.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";

import { StatusBadge } from "../../components/ui/status-badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { LoadFailure } from "../../components/ui/load-failure";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, mayRun, ROLE_TEXT, type Role, type User } from "../../lib/commands";
import { queryKeys } from "../../lib/queryClient";
import { confirmAsk } from "../../lib/shell";
import { useCurrentUser } from "../../session/currentUser";
import { keepPinDigits, PIN_LENGTH } from "../../session/pin";

const ROLES = Object.keys(ROLE_TEXT) as Role[];


// Whether the row of `user` may be offered "Deactivate": never the last
// active owner, who keeps the shop administrable, nor the one signed in here.
export function mayBeDeactivated(user: User, staff: readonly User[], signedInId: number | undefined): boolean {
  if (!user.is_active || user.id === signedInId) return false;
  if (user.role !== "owner") return true;
  return staff.some((other) => other.id !== user.id && other.is_active && other.role === "owner");
}

export function StaffScreen() {
  const signedIn = useCurrentUser();
  const users = useQuery({ queryKey: queryKeys.users, queryFn: () => invoke("list_users") });
  const administers = mayRun("create_user", signedIn?.role);

  return (
    <Card>
      <CardHeader>
        <CardTitle>
          <h1 className="text-2xl font-semibold tracking-tight">Staff accounts</h1>
        </CardTitle>
        <CardDescription>Add, view, and deactivate staff logins.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">
        {administers ? (
          <AddStaffForm />
        ) : (
          <p className="text-sm text-muted-foreground">Only an owner can add or change staff logins.</p>
        )}
        {users.data ? (
          <StaffTable staff={users.data} administers={administers} signedInId={signedIn?.id} />
        ) : users.isError ? (
          <LoadFailure error={failureText(users.error)} onRetry={() => void users.refetch()} />
        ) : (
          <p className="text-sm text-muted-foreground">Loading…</p>
        )}
      </CardContent>
    </Card>
  );
}

function AddStaffForm() {
  const client = useQueryClient();
  const [name, setName] = useState("");
  const [pin, setPin] = useState("");
  const [role, setRole] = useState<Role>("cashier");
  const add = useMutation({
    mutationFn: () => invoke("create_user", { input: { name, pin, role } }),
    // The form clears once the list shows the new login; the role stays
    // for the next login of the same kind.
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: queryKeys.users });
      setName("");
      setPin("");
    },
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    add.mutate();
  };

  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <div className="flex flex-wrap items-end gap-3">
        <div className="grid min-w-48 flex-1 gap-2">
          <Label htmlFor="staff-name">Name</Label>
          <Input id="staff-name" value={name} onChange={(event) => setName(event.target.value)} />
        </div>
        <div className="grid gap-2">
          <Label htmlFor="staff-pin">PIN (6 digits)</Label>
          <Input
            id="staff-pin"
            className="w-32 font-mono tracking-widest"
            inputMode="numeric"
            autoComplete="off"
            value={pin}
            onChange={(event) => setPin(keepPinDigits(event.target.value))}
          />
        </div>
        <div className="grid w-40 gap-2">
          <Label htmlFor="staff-role">Role</Label>
          <Select value={role} onValueChange={(value) => setRole(value as Role)}>
            <SelectTrigger id="staff-role">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {ROLES.map((choice) => (
                <SelectItem key={choice} value={choice}>
                  {ROLE_TEXT[choice]}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
        <Button type="submit" disabled={add.isPending || name === "" || pin.length < PIN_LENGTH}>
          {add.isPending ? "Adding…" : "Add"}
        </Button>
      </div>
      {add.error && (
        <p role="alert" className="text-sm text-destructive">
          {failureText(add.error)}
        </p>
      )}
    </form>
  );
}

function StaffTable({
  staff,
  administers,
  signedInId,
}: {
  staff: User[];
  administers: boolean;
  signedInId: number | undefined;
}) {
  const client = useQueryClient();
  // The one row whose new-PIN entry is open.
  const [entry, setEntry] = useState<{ userId: number; pin: string } | null>(null);

  const reactivate = useMutation({
    mutationFn: (input: { user_id: number; pin: string }) => invoke("reactivate_user", { input }),
    onSuccess: async () => {
      await client.invalidateQueries({ queryKey: queryKeys.users });
      setEntry(null);
    },
  });
  const deactivate = useMutation({
    mutationFn: (userId: number) => invoke("deactivate_user", { userId }),
    onSuccess: () => client.invalidateQueries({ queryKey: queryKeys.users }),
  });

  const openEntry = (userId: number | null) => {
    reactivate.reset();
    setEntry(userId === null ? null : { userId, pin: "" });
  };

  const askToDeactivate = async (user: User) => {
    const confirmed = await confirmAsk(
      `Deactivate ${user.name}? They are signed out at once and cannot sign in until an owner reactivates them with a new PIN.`,
    );
    if (confirmed) deactivate.mutate(user.id);
  };

  if (staff.length === 0) return <p className="text-sm text-muted-foreground">No staff logins yet.</p>;

  return (
    <Table>
      <TableHeader>
        <TableRow>
          <TableHead>Name</TableHead>
          <TableHead>Role</TableHead>
          <TableHead>Status</TableHead>
          {administers && <TableHead className="text-right">Action</TableHead>}
        </TableRow>
      </TableHeader>
      <TableBody>
        {staff.map((user) => {
          const entryOpen = entry?.userId === user.id;
          const reactivateError = reactivate.error && reactivate.variables?.user_id === user.id ? reactivate.error : null;
          const deactivateError = deactivate.error && deactivate.variables === user.id ? deactivate.error : null;
          return (
            <TableRow key={user.id}>
              <TableCell className="font-medium">{user.name}</TableCell>
              <TableCell>{ROLE_TEXT[user.role] ?? user.role}</TableCell>
              <TableCell>
                <StatusBadge active={user.is_active}>{user.is_active ? "Active" : "Deactivated"}</StatusBadge>
              </TableCell>
              {administers && (
                <TableCell className="text-right">
                  <div className="flex flex-col items-end gap-1">
                    {user.is_active ? (
                      mayBeDeactivated(user, staff, signedInId) && (
                        <Button
                          variant="outline"
                          size="sm"
                          disabled={deactivate.isPending}
                          onClick={() => void askToDeactivate(user)}
                        >
                          {deactivate.isPending && deactivate.variables === user.id ? "Deactivating…" : "Deactivate"}
                        </Button>
                      )
                    ) : entryOpen ? (
                      <form
                        className="flex items-center justify-end gap-2"
                        onSubmit={(event) => {
                          event.preventDefault();
                          reactivate.mutate({ user_id: user.id, pin: entry.pin });
                        }}
                      >
                        <Input
                          aria-label="New 6-digit PIN"
                          placeholder="New 6-digit PIN"
                          className="h-8 w-40 font-mono"
                          inputMode="numeric"
                          autoComplete="off"
                          autoFocus
                          value={entry.pin}
                          onChange={(event) => setEntry({ userId: user.id, pin: keepPinDigits(event.target.value) })}
                        />
                        <Button type="submit" size="sm" disabled={entry.pin.length < PIN_LENGTH || reactivate.isPending}>
                          Confirm
                        </Button>
                        <Button variant="ghost" size="sm" onClick={() => openEntry(null)}>
                          Cancel
                        </Button>
                      </form>
                    ) : (
                      <Button variant="outline" size="sm" onClick={() => openEntry(user.id)}>
                        Reactivate
                      </Button>
                    )}
                    {(reactivateError ?? deactivateError) && (
                      <p role="alert" className="text-sm whitespace-normal text-destructive">
                        {failureText(reactivateError ?? deactivateError)}
                      </p>
                    )}
                  </div>
                </TableCell>
              )}
            </TableRow>
          );
        })}
      </TableBody>
    </Table>
  );
}
