// Whether the backend answers, probed on its health endpoint while anyone listens.
import { useSyncExternalStore } from "react";
import { createConnectivityMonitor } from "../net/native-connectivity";
import type { ConnectivityMonitor, ConnectivitySnapshot } from "../net/connectivity";
import { supabaseAnonKey, supabaseUrl } from "./client";

export function backendHealthOptions(url: string, key: string): { probeUrl: string; probeHeaders: Record<string, string> } {
  return {
    probeUrl: `${url.replace(/\/+$/, "")}/auth/v1/health`,
    probeHeaders: key ? { apikey: key } : {},
  };
}

let monitor: ConnectivityMonitor | undefined;

export function getBackendHealthMonitor(): ConnectivityMonitor {
  monitor ??= createConnectivityMonitor(backendHealthOptions(supabaseUrl, supabaseAnonKey));
  return monitor;
}

export function useBackendOnline(): ConnectivitySnapshot {
  const m = getBackendHealthMonitor();
  return useSyncExternalStore(m.subscribe, m.getSnapshot, m.getSnapshot);
}
