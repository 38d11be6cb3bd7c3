// Who is signed in on this page: filled only by a successful login, emptied
// only by a page reload. Signing out is a reload, so the start gate begins
// again with every cache empty and ends at the PIN login.
import { useSyncExternalStore } from "react";

import { invoke, type User } from "../lib/commands";

let signedIn: User | null = null;
// Set when the primary ended the session under a signed-in user, until the
// next login: what the screens hold then is kept for after the sign-in.
let lapsed = false;
let signingOut = false;
const listeners = new Set<() => void>();

export function currentUser(): User | null {
  return signedIn;
}

export async function logIn(pin: string): Promise<User> {
  const user = await invoke("login", { pin });
  signedIn = user;
  lapsed = false;
  notify();
  return user;
}

// The primary no longer knows this device's session: whoever was signed in
// must sign in again. False when no one was signed in (or signing out),
// so that case needs nothing more.
export function endLapsedSession(): boolean {
  if (signedIn === null || signingOut) return false;
  signedIn = null;
  lapsed = true;
  notify();
  return true;
}

export function sessionLapsed(): boolean {
  return lapsed;
}

function notify() {
  for (const listener of [...listeners]) listener();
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
  // The session ends on purpose: the reload, not the sign-in line, follows.
  signingOut = true;
  try {
    await invoke("logout");
  } catch {
    // Logged by the command path; the reload below signs the user out.
  } finally {
    reload();
  }
}
