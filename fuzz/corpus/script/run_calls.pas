var s: String; n, i: Integer; v: Variant;
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
procedure Twice(var x: Integer); begin x := x * 2 end;
begin
  s := '';
  for i := 1 to 20 do begin
    s := s + IntToStr(i mod 7) + Copy(s, 1, 1);
    if i mod 3 = 0 then Twice(n) else n := n + Fib(i mod 10);
  end;
  v := <Q."Amount"> * 1.2;
  while n > 100 do n := n div 2;
  repeat Dec(n) until n <= 0;
end.
