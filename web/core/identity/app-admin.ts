// Whether the signed-in user is one of the service's operators. Only hides or shows the
// console; every operator procedure checks again on the server.
import type { SupabaseClient } from "@supabase/supabase-js";
import { answersTrue } from "../backend/answers";
import { supabase } from "../backend/client";

export function amIAppAdmin(client: SupabaseClient | null = supabase): Promise<boolean> {
  return answersTrue(client, "am_i_app_admin");
}
