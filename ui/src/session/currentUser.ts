// Who is signed in on this page: filled only by a successful login, emptied
// only by a page reload. Signing out is a reload, so the start gate begins
// again with every cache empty and ends at the PIN login.
import { useSyncExternalStore } from "react";

import { invoke, type User } from "../lib/commands";

let signedIn: User | null = null;
const listeners = new Set<() => void>();

export function currentUser(): User | null {
  return signedIn;
}

export async function logIn(pin: string): Promise<User> {
  const user = await invoke("login", { pin });
  signedIn = user;
  for (const listener of [...listeners]) listener();
  return user;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useCurrentUser(): User | null {
  return useSyncExternalStore(subscribe, currentUser);
}

// Runs `logout`, then reloads whatever it answered: a failed logout (on a
// secondary the primary does not offer it) must never keep anyone signed in.
// The command path has already written a failure to the log ring.
export async function signOut(reload: () => void = () => window.location.reload()): Promise<void> {
  try {
    await invoke("logout");
  } catch {
    // Logged by the command path; the reload below signs the user out.
  } finally {
    reload();
  }
}
