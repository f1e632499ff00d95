{ A million pieces of one to three digits appended to one growing text, the call written
  directly on the right side. }
var Total: Integer;

function Build: Integer;
var s: String; i: Integer;
begin
  s := '';
  for i := 1 to 1000000 do
    s := s + IntToStr(i mod 1000);
  Result := Length(s);
end;

begin
  Total := Build;
end.
