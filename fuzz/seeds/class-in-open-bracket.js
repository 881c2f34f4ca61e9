[{(){} }

class {} /k/ a