import { describe, expect, it } from "vitest";
import { identityMap } from "./identities";
import { createOrgsService } from "./orgs-service";

describe("identityMap", () => {
  it("keeps a user's first row unless a later one brings the missing name", () => {
    const map = identityMap([
      { user_id: "a", name: " Kim ", email: "k@x.kr" },
      { user_id: "a", name: "Other", email: "o@x.kr" },
      { user_id: "b", name: "", email: null },
      { user_id: "b", name: "Lee", email: "l@x.kr" },
      { user_id: "b", name: "Late", email: "late@x.kr" },
    ]);
    expect(Object.fromEntries(map)).toEqual({
      a: { name: "Kim", email: "k@x.kr" },
      b: { name: "Lee", email: "l@x.kr" },
    });
  });
});

describe("organisations without a backend", () => {
  it("lists nothing and refuses changes", async () => {
    const service = createOrgsService(null);
    expect(await service.listMyOrgs()).toEqual([]);
    expect(await service.listProjectsWithOrg()).toEqual([]);
    expect((await service.orgMemberIdentities()).size).toBe(0);
    await expect(service.createOrg("Acme")).rejects.toThrow("Supabase not configured");
    await expect(service.removeOrgMember("o", "u")).rejects.toThrow("Supabase not configured");
  });
});
