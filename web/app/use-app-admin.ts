// Whether the signed-in user is an operator, asked once per user: a refreshed session of the
// same user asks nothing more, and an answer for an earlier user never shows for the next.
import { useEffect, useState } from "react";
import { amIAppAdmin } from "../core/identity/app-admin";

export function useAppAdmin(userId: string | null): boolean {
  const [answer, setAnswer] = useState<{ userId: string; admin: boolean } | null>(null);
  useEffect(() => {
    if (!userId) return;
    let current = true;
    void amIAppAdmin().then((admin) => current && setAnswer({ userId, admin }));
    return () => {
      current = false;
    };
  }, [userId]);
  return answer !== null && answer.userId === userId && answer.admin;
}
